#include "dictionary/applier.h"

#include <algorithm>
#include <functional>
#include <numeric>

#include "text/cp1251.h"

namespace vocarta::dictionary {

namespace {
// Nodes with this many children get a full transition table: they sit near the root and are
// passed through most often. The cap bounds the memory (1 KiB per table).
constexpr std::uint32_t kDenseChildren = 12;
constexpr std::size_t kMaxDense = 4096;
}  // namespace

Applier::Applier(const std::vector<std::string>& find, const std::vector<std::string>& repl,
                 std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        Pair p;
        p.q = k < find.size() ? find[k] : std::string();
        if (p.q.find('$') != std::string::npos) {
            p.exact = true;
            std::erase(p.q, '$');
        }
        if (p.q.empty()) continue;  // an empty find text replaces nothing
        p.folded = text::foldCase(p.q);
        p.repl = k < repl.size() ? repl[k] : std::string();
        p.replFolded = text::foldCase(p.repl);
        m_maxLen = std::max(m_maxLen, p.q.size());
        m_pairs.push_back(std::move(p));
    }

    // Trie over the folded find texts, built from them in sorted order so that every node's
    // children are created in byte order.
    std::vector<std::uint32_t> order(m_pairs.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return m_pairs[a].folded < m_pairs[b].folded;
    });
    struct Edge {
        std::uint32_t parent, child;
        unsigned char byte;
    };
    std::vector<Edge> edges;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> terminals;  // node, pattern
    std::vector<std::uint32_t> path{0};
    m_nodes.assign(1, Node{});
    const std::string* prev = nullptr;
    for (std::uint32_t idx : order) {
        const std::string& s = m_pairs[idx].folded;
        std::size_t lcp = 0;
        if (prev)
            while (lcp < prev->size() && lcp < s.size() && (*prev)[lcp] == s[lcp]) ++lcp;
        path.resize(lcp + 1);
        for (std::size_t d = lcp; d < s.size(); ++d) {
            const auto id = static_cast<std::uint32_t>(m_nodes.size());
            edges.push_back({path[d], id, static_cast<unsigned char>(s[d])});
            Node n;
            n.depth = static_cast<std::uint32_t>(d + 1);
            m_nodes.push_back(n);
            path.push_back(id);
        }
        terminals.emplace_back(path[s.size()], idx);
        prev = &s;
    }
    const std::size_t nodes = m_nodes.size();

    // Children per node, contiguous (a stable counting sort by parent keeps byte order).
    for (const Edge& e : edges) ++m_nodes[e.parent].nchild;
    for (std::uint32_t at = 0, u = 0; u < nodes; ++u) {
        m_nodes[u].child = at;
        at += m_nodes[u].nchild;
    }
    m_edgeByte.resize(edges.size());
    m_edgeNode.resize(edges.size());
    {
        std::vector<std::uint32_t> fill(nodes);
        for (std::size_t u = 0; u < nodes; ++u) fill[u] = m_nodes[u].child;
        for (const Edge& e : edges) {
            const std::uint32_t at = fill[e.parent]++;
            m_edgeByte[at] = e.byte;
            m_edgeNode[at] = e.child;
        }
    }

    // Patterns per node, ascending pair index.
    std::sort(terminals.begin(), terminals.end());
    m_patIndex.reserve(terminals.size());
    for (std::size_t k = 0; k < terminals.size(); ++k) {
        Node& n = m_nodes[terminals[k].first];
        if (n.npat == 0) n.pat = static_cast<std::uint32_t>(k);
        ++n.npat;
        m_patIndex.push_back(terminals[k].second);
    }

    // Failure links, breadth first; the root's table first, since every failure ends there.
    std::vector<std::uint32_t> queue;
    queue.reserve(nodes);
    m_dense.assign(256, 0);
    m_nodes[0].dense = 0;
    for (std::uint32_t k = 0; k < m_nodes[0].nchild; ++k) {
        m_dense[m_edgeByte[k]] = m_edgeNode[k];
        queue.push_back(m_edgeNode[k]);
    }
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint32_t u = queue[head];
        const Node nu = m_nodes[u];
        for (std::uint32_t k = nu.child; k < nu.child + nu.nchild; ++k) {
            const std::uint32_t v = m_edgeNode[k];
            const std::uint32_t f = stepSparse(nu.fail, m_edgeByte[k]);
            m_nodes[v].fail = f;
            m_nodes[v].out = m_nodes[f].npat ? f : m_nodes[f].out;
            queue.push_back(v);
        }
    }
    // Full tables for the busiest nodes, shallow ones first so that a node's failure target
    // already has its table when the node's own is filled.
    std::size_t dense = 1;
    for (std::uint32_t u : queue) {
        if (dense >= kMaxDense) break;
        if (m_nodes[u].nchild < kDenseChildren) continue;
        m_dense.resize((dense + 1) * 256);
        std::uint32_t* t = m_dense.data() + dense * 256;
        for (unsigned c = 0; c < 256; ++c) t[c] = step(m_nodes[u].fail, static_cast<unsigned char>(c));
        const Node& n = m_nodes[u];
        for (std::uint32_t k = n.child; k < n.child + n.nchild; ++k) t[m_edgeByte[k]] = m_edgeNode[k];
        m_nodes[u].dense = static_cast<std::int32_t>(dense++);
    }
}

// Transition without the full tables of inner nodes (used while the tables are built).
std::uint32_t Applier::stepSparse(std::uint32_t state, unsigned char c) const {
    for (;;) {
        if (state == 0) return m_dense[c];
        const Node& n = m_nodes[state];
        const unsigned char* b = m_edgeByte.data() + n.child;
        for (std::uint32_t k = 0; k < n.nchild; ++k)
            if (b[k] == c) return m_edgeNode[n.child + k];
        state = n.fail;
    }
}

std::uint32_t Applier::step(std::uint32_t state, unsigned char c) const {
    for (;;) {
        const Node& n = m_nodes[state];
        if (n.dense >= 0) return m_dense[static_cast<std::size_t>(n.dense) * 256 + c];
        const unsigned char* b = m_edgeByte.data() + n.child;
        for (std::uint32_t k = 0; k < n.nchild; ++k)
            if (b[k] == c) return m_edgeNode[n.child + k];
        state = n.fail;
    }
}

void Applier::report(const std::string& line, std::uint32_t state, std::size_t i,
                     std::uint32_t minIndex, std::vector<std::uint64_t>& heap) const {
    std::uint32_t x = m_nodes[state].npat ? state : m_nodes[state].out;
    while (x != 0) {
        const Node& n = m_nodes[x];
        const std::size_t len = n.depth, start = i + 1 - len;
        const std::uint32_t* b = m_patIndex.data() + n.pat;
        const std::uint32_t* e = b + n.npat;
        for (const std::uint32_t* it = e[-1] < minIndex ? e : std::lower_bound(b, e, minIndex);
             it != e; ++it) {
            const Pair& p = m_pairs[*it];
            if (p.exact && line.compare(start, len, p.q) != 0) continue;
            heap.push_back(static_cast<std::uint64_t>(*it) << 32 | start);
            std::push_heap(heap.begin(), heap.end(), std::greater<>());
        }
        x = n.out;
    }
}

// Per-thread buffers, so that a line costs no allocations once they have grown.
struct Applier::Scratch {
    std::string folded, out, outFolded;
    std::vector<std::uint32_t> states, outStates;
    std::vector<std::uint64_t> heap;  // min-heap of (pair index, start) occurrences
    std::vector<std::size_t> cand, occ;
};

void Applier::apply(std::string& stroka) const {
    if (m_pairs.empty() || stroka.empty()) return;
    thread_local Scratch sc;
    std::string &folded = sc.folded, &out = sc.out, &outFolded = sc.outFolded;
    std::vector<std::uint32_t>& states = sc.states;  // automaton state after each position
    std::vector<std::uint64_t>& heap = sc.heap;
    constexpr std::uint64_t kPosMask = 0xFFFFFFFFu;

    const unsigned char* fold = text::foldTable();
    std::size_t n = stroka.size();
    folded.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        folded[i] = static_cast<char>(fold[static_cast<unsigned char>(stroka[i])]);
    states.resize(n);
    heap.clear();
    std::uint32_t state = 0;
    for (std::size_t i = 0; i < n; ++i) {
        state = step(state, static_cast<unsigned char>(folded[i]));
        states[i] = state;
        if (m_nodes[state].npat || m_nodes[state].out) report(stroka, state, i, 0, heap);
    }

    std::uint32_t next = 0;  // pairs below this one are done
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        const std::uint64_t top = heap.back();
        heap.pop_back();
        const auto k = static_cast<std::uint32_t>(top >> 32);
        if (k < next) continue;
        next = k + 1;
        // Every occurrence of pair k, left to right.
        sc.cand.assign(1, static_cast<std::size_t>(top & kPosMask));
        while (!heap.empty() && (heap.front() >> 32) == k) {
            std::pop_heap(heap.begin(), heap.end(), std::greater<>());
            sc.cand.push_back(static_cast<std::size_t>(heap.back() & kPosMask));
            heap.pop_back();
        }
        // Replace-all takes them left to right without overlap; an earlier pair may have
        // destroyed some, so each is checked against the line as it now stands.
        const Pair& p = m_pairs[k];
        const std::string& hay = p.exact ? stroka : folded;
        const std::string& needle = p.exact ? p.q : p.folded;
        const std::size_t L = needle.size(), R = p.repl.size();
        sc.occ.clear();
        std::size_t lastEnd = 0;
        for (std::size_t pos : sc.cand) {
            if (pos < lastEnd || pos + L > n) continue;
            if (hay.compare(pos, L, needle) != 0) continue;
            sc.occ.push_back(pos);
            lastEnd = pos + L;
        }
        if (sc.occ.empty()) continue;
        const auto& occ = sc.occ;
        const std::size_t m = occ.size();
        const std::ptrdiff_t d = static_cast<std::ptrdiff_t>(R) - static_cast<std::ptrdiff_t>(L);
        auto newPos = [&](std::size_t j, std::size_t oldPos) {  // oldPos behind occurrence j-1
            return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(oldPos) +
                                            static_cast<std::ptrdiff_t>(j) * d);
        };

        // Occurrences already known move with the text; one that started inside a replaced
        // text goes to the replacement's start (the order stays, and the check above will
        // drop it).
        if (d != 0) {
            for (std::uint64_t& e : heap) {
                const std::size_t pos = static_cast<std::size_t>(e & kPosMask);
                if (pos < occ[0]) continue;
                // c = number of occurrences that end at or before pos
                std::size_t c = static_cast<std::size_t>(
                    std::upper_bound(occ.begin(), occ.end(), pos,
                                     [&](std::size_t v, std::size_t o) { return v < o + L; }) -
                    occ.begin());
                const std::size_t np = c < m && occ[c] <= pos ? newPos(c, occ[c]) : newPos(c, pos);
                e = (e & ~kPosMask) | np;
            }
        }

        // The new line and its folded form.
        out.clear();
        outFolded.clear();
        std::size_t lastOld = 0;
        for (std::size_t o : occ) {
            out.append(stroka, lastOld, o - lastOld);
            outFolded.append(folded, lastOld, o - lastOld);
            out.append(p.repl);
            outFolded.append(p.replFolded);
            lastOld = o + L;
        }
        out.append(stroka, lastOld, std::string::npos);
        outFolded.append(folded, lastOld, std::string::npos);
        const std::size_t newN = out.size();

        // The states: unchanged before the first replacement; from each replacement on,
        // scanned until the state equals the old one at the same text and no longer reaches
        // back into the replacement; from there on copied.
        std::vector<std::uint32_t>& outStates = sc.outStates;
        outStates.resize(newN);
        std::copy(states.begin(), states.begin() + static_cast<std::ptrdiff_t>(occ[0]),
                  outStates.begin());
        state = occ[0] > 0 ? states[occ[0] - 1] : 0;
        for (std::size_t j = 0; j < m; ++j) {
            const std::size_t at = newPos(j, occ[j]), end = at + R;
            const std::size_t segEnd = j + 1 < m ? newPos(j + 1, occ[j + 1]) : newN;
            const std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(j + 1) * d;
            for (std::size_t i = at; i < segEnd; ++i) {
                state = step(state, static_cast<unsigned char>(outFolded[i]));
                outStates[i] = state;
                if (m_nodes[state].npat || m_nodes[state].out) report(out, state, i, next, heap);
                if (i >= end && i + 1 - m_nodes[state].depth >= end &&
                    state == states[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) - delta)]) {
                    const auto from = static_cast<std::ptrdiff_t>(i + 1) - delta;
                    const auto to = static_cast<std::ptrdiff_t>(segEnd) - delta;
                    std::copy(states.begin() + from, states.begin() + to,
                              outStates.begin() + static_cast<std::ptrdiff_t>(i + 1));
                    state = outStates[segEnd - 1];
                    break;
                }
            }
        }
        stroka.swap(out);
        folded.swap(outFolded);
        states.swap(outStates);
        n = newN;
    }
}

}  // namespace vocarta::dictionary
