#include "dictionary/applier.h"

#include <algorithm>
#include <functional>
#include <numeric>

#include "text/cp1251.h"

namespace vocarta::dictionary {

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
    std::uint32_t nodes = 1;
    m_depth.assign(1, 0);
    const std::string* prev = nullptr;
    for (std::uint32_t idx : order) {
        const std::string& s = m_pairs[idx].folded;
        std::size_t lcp = 0;
        if (prev)
            while (lcp < prev->size() && lcp < s.size() && (*prev)[lcp] == s[lcp]) ++lcp;
        path.resize(lcp + 1);
        for (std::size_t d = lcp; d < s.size(); ++d) {
            edges.push_back({path[d], nodes, static_cast<unsigned char>(s[d])});
            m_depth.push_back(static_cast<std::uint32_t>(d + 1));
            path.push_back(nodes++);
        }
        terminals.emplace_back(path[s.size()], idx);
        prev = &s;
    }

    // Children per node, kept contiguous (a stable counting sort by parent keeps byte order).
    m_childBegin.assign(nodes + 1, 0);
    for (const Edge& e : edges) ++m_childBegin[e.parent + 1];
    std::partial_sum(m_childBegin.begin(), m_childBegin.end(), m_childBegin.begin());
    m_childByte.resize(edges.size());
    m_childNode.resize(edges.size());
    {
        std::vector<std::uint32_t> fillAt(m_childBegin.begin(), m_childBegin.end() - 1);
        for (const Edge& e : edges) {
            std::uint32_t at = fillAt[e.parent]++;
            m_childByte[at] = e.byte;
            m_childNode[at] = e.child;
        }
    }
    for (std::uint32_t k = m_childBegin[0]; k < m_childBegin[1]; ++k)
        m_root[m_childByte[k]] = m_childNode[k];

    // Patterns per node, ascending pair index.
    std::sort(terminals.begin(), terminals.end());
    m_patBegin.assign(nodes + 1, 0);
    for (auto& t : terminals) ++m_patBegin[t.first + 1];
    std::partial_sum(m_patBegin.begin(), m_patBegin.end(), m_patBegin.begin());
    m_patIndex.reserve(terminals.size());
    for (auto& t : terminals) m_patIndex.push_back(t.second);

    // Failure links, breadth first.
    m_fail.assign(nodes, 0);
    m_out.assign(nodes, 0);
    auto hasPatterns = [&](std::uint32_t n) { return m_patBegin[n] != m_patBegin[n + 1]; };
    std::vector<std::uint32_t> queue;
    queue.reserve(nodes);
    for (std::uint32_t k = m_childBegin[0]; k < m_childBegin[1]; ++k) queue.push_back(m_childNode[k]);
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint32_t u = queue[head];
        for (std::uint32_t k = m_childBegin[u]; k < m_childBegin[u + 1]; ++k) {
            const std::uint32_t v = m_childNode[k];
            const std::uint32_t f = step(m_fail[u], m_childByte[k]);
            m_fail[v] = f;
            m_out[v] = hasPatterns(f) ? f : m_out[f];
            queue.push_back(v);
        }
    }
}

std::uint32_t Applier::step(std::uint32_t state, unsigned char c) const {
    for (;;) {
        if (state == 0) return m_root[c];
        const unsigned char* b = m_childByte.data() + m_childBegin[state];
        const unsigned char* e = m_childByte.data() + m_childBegin[state + 1];
        const unsigned char* it = std::lower_bound(b, e, c);
        if (it != e && *it == c) return m_childNode[static_cast<std::size_t>(it - m_childByte.data())];
        state = m_fail[state];
    }
}

void Applier::scan(const std::string& line, const std::string& folded, std::size_t lo,
                   std::size_t hi, std::uint32_t minIndex, std::vector<std::uint32_t>& out) const {
    std::uint32_t state = 0;
    for (std::size_t i = lo; i < hi; ++i) {
        state = step(state, static_cast<unsigned char>(folded[i]));
        std::uint32_t x = m_patBegin[state] != m_patBegin[state + 1] ? state : m_out[state];
        while (x != 0) {
            const std::size_t len = m_depth[x], start = i + 1 - len;
            const std::uint32_t* b = m_patIndex.data() + m_patBegin[x];
            const std::uint32_t* e = m_patIndex.data() + m_patBegin[x + 1];
            for (const std::uint32_t* it = std::lower_bound(b, e, minIndex); it != e; ++it) {
                const Pair& p = m_pairs[*it];
                if (p.exact && line.compare(start, len, p.q) != 0) continue;
                out.push_back(*it);
                std::push_heap(out.begin(), out.end(), std::greater<>());
            }
            x = m_out[x];
        }
    }
}

void Applier::apply(std::string& stroka) const {
    if (m_pairs.empty() || stroka.empty()) return;
    std::string folded = text::foldCase(stroka);
    std::vector<std::uint32_t> heap;  // min-heap of pair indices that may occur
    scan(stroka, folded, 0, stroka.size(), 0, heap);
    std::uint32_t next = 0;  // pairs below this one are done
    std::string out;
    std::vector<std::size_t> inserted;  // start of every inserted replacement in `out`
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        const std::uint32_t k = heap.back();
        heap.pop_back();
        if (k < next) continue;
        next = k + 1;
        const Pair& p = m_pairs[k];
        // Replace-all, one left-to-right scan; an earlier pair may have removed the text.
        const std::string& hay = p.exact ? stroka : folded;
        const std::string& needle = p.exact ? p.q : p.folded;
        std::size_t pos = hay.find(needle);
        if (pos == std::string::npos) continue;
        out.clear();
        inserted.clear();
        std::size_t last = 0;
        while (pos != std::string::npos) {
            out.append(stroka, last, pos - last);
            inserted.push_back(out.size());
            out.append(p.repl);
            last = pos + needle.size();
            pos = hay.find(needle, last);
        }
        out.append(stroka, last, std::string::npos);
        stroka.swap(out);
        folded = text::foldCase(stroka);
        // New occurrences can only touch an inserted text (or span the seam it left).
        const std::size_t reach = m_maxLen - 1, n = stroka.size();
        std::size_t lo = 0, hi = 0;
        bool open = false;
        for (std::size_t at : inserted) {
            const std::size_t wlo = at > reach ? at - reach : 0;
            const std::size_t whi = std::min(n, at + p.repl.size() + reach);
            if (open && wlo <= hi) {
                hi = std::max(hi, whi);
                continue;
            }
            if (open) scan(stroka, folded, lo, hi, next, heap);
            lo = wlo;
            hi = whi;
            open = true;
        }
        if (open) scan(stroka, folded, lo, hi, next, heap);
    }
}

}  // namespace vocarta::dictionary
