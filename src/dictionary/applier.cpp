#include "dictionary/applier.h"

#include <algorithm>
#include <functional>
#include <numeric>

#include "text/cp1251.h"

namespace vocarta::dictionary {

namespace {
// Nodes with this many children get a full table of 256 children (1 KiB): they sit near
// the root and are passed most often.
constexpr std::uint32_t kDenseChildren = 12;
constexpr std::size_t kMaxDense = 4096;

inline bool testBit(const std::vector<std::uint64_t>& bits, std::size_t b) {
    return (bits[b >> 6] >> (b & 63)) & 1u;
}
inline void setBit(std::vector<std::uint64_t>& bits, std::size_t b) {
    bits[b >> 6] |= std::uint64_t{1} << (b & 63);
}
}  // namespace

Applier::Applier(const std::vector<std::string>& find, const std::vector<std::string>& repl,
                 std::size_t count)
    : m_first2(65536 / 64, 0), m_first1(256 / 64, 0) {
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
        const auto c0 = static_cast<unsigned char>(p.folded[0]);
        if (p.folded.size() == 1)
            setBit(m_first1, c0);
        else
            setBit(m_first2, c0 * 256u + static_cast<unsigned char>(p.folded[1]));
        m_pairs.push_back(std::move(p));
    }

    // The trie, built from the find texts in sorted order: nodes come out depth first and
    // every node's children in byte order.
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
    std::vector<std::uint32_t> terminal(m_pairs.size());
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
            m_nodes.emplace_back();
            path.push_back(id);
        }
        terminal[idx] = path[s.size()];
        prev = &s;
    }
    const std::size_t nodes = m_nodes.size();

    // Children: edges grouped by parent (a stable counting sort keeps byte order).
    std::vector<std::uint32_t> nchild(nodes, 0), first(nodes + 1, 0);
    for (const Edge& e : edges) ++nchild[e.parent];
    for (std::size_t u = 0; u < nodes; ++u) first[u + 1] = first[u] + nchild[u];
    m_edgeByte.resize(edges.size());
    m_edgeNode.resize(edges.size());
    {
        std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
        for (const Edge& e : edges) {
            const std::uint32_t at = fill[e.parent]++;
            m_edgeByte[at] = e.byte;
            m_edgeNode[at] = e.child;
        }
    }
    std::size_t dense = 0;
    for (std::size_t u = 0; u < nodes; ++u) {
        Node& n = m_nodes[u];
        n.nchild = static_cast<std::uint16_t>(nchild[u]);
        if (nchild[u] == 0) {
            n.kind = kLeaf;
        } else if (nchild[u] == 1) {
            n.kind = kSingle;  // the child is node u + 1
            n.byte = m_edgeByte[first[u]];
        } else if ((u == 0 || nchild[u] >= kDenseChildren) && dense < kMaxDense) {
            n.kind = kDense;
            n.next = static_cast<std::uint32_t>(dense++);
            m_dense.resize(dense * 256, 0);
            for (std::uint32_t k = first[u]; k < first[u + 1]; ++k)
                m_dense[n.next * 256 + m_edgeByte[k]] = m_edgeNode[k];
        } else {
            n.kind = kMulti;
            n.next = first[u];
        }
    }

    // Patterns per node, ascending pair index.
    std::vector<std::uint32_t> npat(nodes, 0);
    for (std::uint32_t t : terminal) ++npat[t];
    std::uint32_t at = 0;
    for (std::size_t u = 0; u < nodes; ++u) {
        m_nodes[u].pat = at;
        m_nodes[u].npat = npat[u];
        at += npat[u];
    }
    m_patIndex.resize(m_pairs.size());
    {
        std::vector<std::uint32_t> fill(nodes);
        for (std::size_t u = 0; u < nodes; ++u) fill[u] = m_nodes[u].pat;
        for (std::uint32_t idx = 0; idx < m_pairs.size(); ++idx) m_patIndex[fill[terminal[idx]]++] = idx;
    }
    m_patExact.resize(m_patIndex.size());
    for (std::size_t k = 0; k < m_patIndex.size(); ++k) m_patExact[k] = m_pairs[m_patIndex[k]].exact;

    // The compact form the walks read: one record per node, depth first, so that an only
    // child's record follows its parent's and a node's edges lie next to it.
    auto recordSize = [&](const Node& n) -> std::uint32_t {
        std::uint32_t size = 1 + (n.npat ? 2u : 0u);
        if (n.kind == kDense) size += 1;
        if (n.kind == kMulti) size += (n.nchild + 3u) / 4u + n.nchild;
        return size;
    };
    std::vector<std::uint32_t> offset(nodes);
    std::uint32_t total = 0;
    for (std::size_t u = 0; u < nodes; ++u) {
        offset[u] = total;
        total += recordSize(m_nodes[u]);
    }
    m_code.assign(total, 0);
    for (std::size_t u = 0; u < nodes; ++u) {
        const Node& n = m_nodes[u];
        std::uint32_t* r = m_code.data() + offset[u];
        r[0] = n.nchild | (n.npat ? kTerminalBit : 0u) | (n.kind == kDense ? kDenseBit : 0u) |
               (n.kind == kSingle ? static_cast<std::uint32_t>(n.byte) << 16 : 0u);
        std::uint32_t w = 1;
        if (n.npat) {
            r[w++] = n.pat;
            r[w++] = n.npat;
        }
        if (n.kind == kDense) {
            r[w] = n.next;
        } else if (n.kind == kMulti) {
            auto* bytes = reinterpret_cast<unsigned char*>(r + w);
            const std::uint32_t nb = (n.nchild + 3u) / 4u;
            for (std::uint32_t k = 0; k < n.nchild; ++k) {
                bytes[k] = m_edgeByte[n.next + k];
                r[w + nb + k] = offset[m_edgeNode[n.next + k]];
            }
        }
    }
    for (std::uint32_t& t : m_dense)
        if (t) t = offset[t];
    // Only the compact form is needed from here on.
    m_nodes = {};
    m_edgeByte = {};
    m_edgeNode = {};
}

inline bool Applier::mayStart(const std::string& folded, std::size_t s) const {
    const auto c0 = static_cast<unsigned char>(folded[s]);
    if (testBit(m_first1, c0)) return true;
    return s + 1 < folded.size() &&
           testBit(m_first2, c0 * 256u + static_cast<unsigned char>(folded[s + 1]));
}

std::size_t Applier::walk(const std::string& line, const std::string& folded, std::size_t s,
                          std::size_t minEnd, std::uint32_t minIndex,
                          std::vector<std::uint64_t>& heap) const {
    const std::uint32_t* code = m_code.data();
    std::uint32_t u = 0;
    for (std::size_t i = s; i < folded.size(); ++i) {
        const auto c = static_cast<unsigned char>(folded[i]);
        const std::uint32_t h = code[u];
        const std::uint32_t nchild = h & kChildMask;
        const std::uint32_t* r = code + u + 1 + ((h & kTerminalBit) ? 2 : 0);
        if (h & kDenseBit) {
            u = m_dense[static_cast<std::size_t>(r[0]) * 256 + c];
        } else if (nchild == 1) {
            u = ((h >> 16) & 0xFF) == c ? static_cast<std::uint32_t>(r - code) : 0;
        } else if (nchild > 1) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(r);
            const std::uint32_t nb = (nchild + 3u) / 4u;
            std::uint32_t k = 0;
            while (k < nchild && bytes[k] != c) ++k;
            u = k < nchild ? r[nb + k] : 0;
        } else {
            u = 0;
        }
        if (u == 0) return i;
        const std::uint32_t hv = code[u];
        if (!(hv & kTerminalBit) || i + 1 <= minEnd) continue;
        const std::size_t len = i + 1 - s;
        const std::uint32_t* b = m_patIndex.data() + code[u + 1];
        const std::uint32_t* e = b + code[u + 2];
        for (const std::uint32_t* it = e[-1] < minIndex ? e : std::lower_bound(b, e, minIndex);
             it != e; ++it) {
            if (m_patExact[static_cast<std::size_t>(it - m_patIndex.data())] &&
                line.compare(s, len, m_pairs[*it].q) != 0)
                continue;
            heap.push_back(static_cast<std::uint64_t>(*it) << 32 | s);
            std::push_heap(heap.begin(), heap.end(), std::greater<>());
        }
    }
    return folded.size();  // the end of the line was read too: text appended there matters
}

// Looks for occurrences starting at s and returns how far past s the line was read
// (the filter reads two bytes), capped at kUnknownReach.
inline std::uint16_t Applier::probe(const std::string& line, const std::string& folded,
                                    std::size_t s, std::size_t minEnd, std::uint32_t minIndex,
                                    std::vector<std::uint64_t>& heap) const {
    std::size_t last = s + 1;
    if (mayStart(folded, s)) last = std::max(last, walk(line, folded, s, minEnd, minIndex, heap));
    return static_cast<std::uint16_t>(std::min<std::size_t>(last - s, kUnknownReach));
}

// Per-thread buffers, so that a line costs no allocations once they have grown.
struct Applier::Scratch {
    std::string folded, out, outFolded;
    std::vector<std::uint64_t> heap;  // min-heap of (pair index, start) occurrences
    std::vector<std::size_t> cand, occ, head, tail, changedEnd;
    std::vector<std::uint16_t> reach, outReach;
};

void Applier::apply(std::string& stroka) const {
    if (m_pairs.empty() || stroka.empty()) return;
    thread_local Scratch sc;
    std::string &folded = sc.folded, &out = sc.out, &outFolded = sc.outFolded;
    std::vector<std::uint64_t>& heap = sc.heap;
    constexpr std::uint64_t kPosMask = 0xFFFFFFFFu;

    const unsigned char* fold = text::foldTable();
    std::size_t n = stroka.size();
    folded.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        folded[i] = static_cast<char>(fold[static_cast<unsigned char>(stroka[i])]);
    heap.clear();
    // reach[s]: the bytes s .. s + reach[s] are all that looking at s has read, so a change
    // behind them cannot change what starts at s.
    std::vector<std::uint16_t>& reach = sc.reach;
    reach.resize(n);
    for (std::size_t s = 0; s < n; ++s) reach[s] = probe(stroka, folded, s, 0, 0, heap);

    std::uint32_t next = 0;  // pairs below this one are done
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        const std::uint64_t top = heap.back();
        heap.pop_back();
        const auto k = static_cast<std::uint32_t>(top >> 32);
        if (k < next) continue;
        next = k + 1;
        // Every known occurrence of pair k, left to right.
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
        // Position in the new line of old position `pos` that lies behind j replacements.
        auto moved = [&](std::size_t j, std::size_t pos) {
            return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(pos) +
                                            static_cast<std::ptrdiff_t>(j) * d);
        };
        // What really changes in each occurrence: a stress mark, say, leaves the text before
        // and after it as it was. Old [occ + a, occ + L - b) becomes new [at + a, at + R - b).
        sc.head.resize(m);
        sc.tail.resize(m);
        sc.changedEnd.resize(m);
        const std::size_t most = std::min(L, R);
        for (std::size_t j = 0; j < m; ++j) {
            const char* old = stroka.data() + occ[j];
            std::size_t a = 0, b = 0;
            while (a < most && old[a] == p.repl[a]) ++a;
            while (b < most - a && old[L - 1 - b] == p.repl[R - 1 - b]) ++b;
            sc.head[j] = a;
            sc.tail[j] = b;
            sc.changedEnd[j] = occ[j] + L - b;
        }

        // Known occurrences move with the text; one that started inside a changed text goes
        // to the start of its change (the order stays, and the check above will drop it).
        if (d != 0) {
            for (std::uint64_t& e : heap) {
                const auto pos = static_cast<std::size_t>(e & kPosMask);
                if (pos < occ[0] + sc.head[0]) continue;
                const auto c = static_cast<std::size_t>(
                    std::upper_bound(sc.changedEnd.begin(), sc.changedEnd.end(), pos) -
                    sc.changedEnd.begin());
                const std::size_t np = c < m && occ[c] + sc.head[c] <= pos
                                           ? moved(c, occ[c]) + sc.head[c]
                                           : moved(c, pos);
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
        // Reaches stay with their positions, except inside the changes, which are walked anew.
        std::vector<std::uint16_t>& outReach = sc.outReach;
        outReach.resize(out.size());
        {
            std::size_t from = 0, to = 0;
            for (std::size_t j = 0; j < m; ++j) {
                const std::size_t cs = occ[j] + sc.head[j];
                std::copy(reach.begin() + static_cast<std::ptrdiff_t>(from),
                          reach.begin() + static_cast<std::ptrdiff_t>(cs),
                          outReach.begin() + static_cast<std::ptrdiff_t>(to));
                from = sc.changedEnd[j];
                to = moved(j + 1, from);
            }
            std::copy(reach.begin() + static_cast<std::ptrdiff_t>(from), reach.end(),
                      outReach.begin() + static_cast<std::ptrdiff_t>(to));
        }
        stroka.swap(out);
        folded.swap(outFolded);
        reach.swap(outReach);
        n = stroka.size();

        // New occurrences must reach into a change (or across the seam a removal left):
        // walk from every position close enough before it, and from inside it.
        std::size_t walked = 0;  // positions below this one were walked for this pair
        for (std::size_t j = 0; j < m; ++j) {
            const std::size_t at = moved(j, occ[j]);
            const std::size_t cs = at + sc.head[j], ce = at + R - sc.tail[j];
            if (cs == ce && sc.head[j] + sc.tail[j] == L) continue;  // the text is unchanged
            std::size_t s = cs >= m_maxLen ? cs - (m_maxLen - 1) : 0;
            s = std::max(s, walked);
            for (; s < ce && s < n; ++s)
                if (s >= cs || s + reach[s] >= cs) reach[s] = probe(stroka, folded, s, cs, next, heap);
            walked = std::max(walked, s);
        }
    }
}

}  // namespace vocarta::dictionary
