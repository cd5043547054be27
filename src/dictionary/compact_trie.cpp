#include "dictionary/compact_trie.h"

#include <algorithm>

namespace vocarta::dictionary {

namespace {

constexpr std::uint32_t kDenseChildren = 12;
constexpr std::size_t kMaxDense = 4096;

// The trie as the builder sees it: nodes numbered in depth-first order (each key shares its
// common prefix with the key before it, so its new nodes are just its remaining bytes), the
// edges grouped by parent in byte order.
struct Shape {
    std::vector<std::uint32_t>
        edgeFirst;  // per node + 1: its edges are [edgeFirst[u], edgeFirst[u + 1])
    std::vector<unsigned char> edgeByte;
    std::vector<std::uint32_t> edgeChild;
    std::vector<std::uint32_t> valueFirst, valueCount;  // per node
    std::vector<std::uint32_t> values;                  // grouped by node
};

Shape shapeOf(const std::vector<std::string_view>& keys, const std::vector<std::uint32_t>& vals) {
    struct Edge {
        std::uint32_t parent, child;
        unsigned char byte;
    };
    std::vector<Edge> edges;
    std::vector<std::uint32_t> path{0}, endNode(keys.size());
    std::size_t nodes = 1;
    std::string_view prev;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::string_view s = keys[k];
        std::size_t lcp = 0;
        if (k > 0)
            while (lcp < prev.size() && lcp < s.size() && prev[lcp] == s[lcp]) ++lcp;
        path.resize(lcp + 1);
        for (std::size_t d = lcp; d < s.size(); ++d) {
            const auto id = static_cast<std::uint32_t>(nodes++);
            edges.push_back({path[d], id, static_cast<unsigned char>(s[d])});
            path.push_back(id);
        }
        endNode[k] = path[s.size()];
        prev = s;
    }

    Shape sh;
    // Edges grouped by parent: they were made in depth-first order, so a stable counting
    // sort keeps each node's children in byte order.
    sh.edgeFirst.assign(nodes + 1, 0);
    for (const Edge& e : edges) ++sh.edgeFirst[e.parent + 1];
    for (std::size_t u = 0; u < nodes; ++u) sh.edgeFirst[u + 1] += sh.edgeFirst[u];
    sh.edgeByte.resize(edges.size());
    sh.edgeChild.resize(edges.size());
    {
        std::vector<std::uint32_t> fill(sh.edgeFirst.begin(), sh.edgeFirst.end() - 1);
        for (const Edge& e : edges) {
            const std::uint32_t at = fill[e.parent]++;
            sh.edgeByte[at] = e.byte;
            sh.edgeChild[at] = e.child;
        }
    }
    // Values grouped by node, in the order given.
    sh.valueCount.assign(nodes, 0);
    for (std::uint32_t u : endNode) ++sh.valueCount[u];
    sh.valueFirst.resize(nodes);
    std::uint32_t at = 0;
    for (std::size_t u = 0; u < nodes; ++u) {
        sh.valueFirst[u] = at;
        at += sh.valueCount[u];
    }
    sh.values.resize(keys.size());
    {
        std::vector<std::uint32_t> fill(sh.valueFirst);
        for (std::size_t k = 0; k < keys.size(); ++k) sh.values[fill[endNode[k]]++] = vals[k];
    }
    return sh;
}

}  // namespace

// Sorting on the first eight bytes as one number (zero-padded, so that a shorter key still
// comes first) settles nearly every comparison without touching the texts.
std::vector<std::uint32_t> ascendingOrder(const std::vector<std::string_view>& keys) {
    struct Item {
        std::uint64_t head;
        std::uint32_t pos;
    };
    std::vector<Item> items(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        std::uint64_t h = 0;
        const std::string_view s = keys[k];
        for (std::size_t i = 0; i < 8; ++i)
            h = h << 8 | (i < s.size() ? static_cast<unsigned char>(s[i]) : 0u);
        items[k] = {h, static_cast<std::uint32_t>(k)};
    }
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.head != b.head) return a.head < b.head;
        const int c = keys[a.pos].compare(keys[b.pos]);
        return c != 0 ? c < 0 : a.pos < b.pos;
    });
    std::vector<std::uint32_t> order(keys.size());
    for (std::size_t k = 0; k < items.size(); ++k) order[k] = items[k].pos;
    return order;
}

CompactTrie::CompactTrie(const std::vector<std::string_view>& keys,
                         const std::vector<std::uint32_t>& values) {
    Shape sh = shapeOf(keys, values);
    const std::size_t nodes = sh.valueCount.size();

    // Which nodes get a full table, and the size of every record.
    std::vector<std::uint8_t> dense(nodes, 0);
    std::size_t ndense = 0;
    std::vector<std::uint32_t> offset(nodes);
    std::uint32_t total = 0;
    for (std::size_t u = 0; u < nodes; ++u) {
        const std::uint32_t nchild = sh.edgeFirst[u + 1] - sh.edgeFirst[u];
        if (nchild > 1 && (u == 0 || nchild >= kDenseChildren) && ndense < kMaxDense) {
            dense[u] = 1;
            ++ndense;
        }
        offset[u] = total;
        total += 1 + (sh.valueCount[u] ? 2u : 0u);
        if (dense[u])
            total += 1;
        else if (nchild > 1)
            total += (nchild + 3u) / 4u + nchild;
    }

    m_code.assign(total, 0);
    m_dense.assign(ndense * 256, 0);
    std::uint32_t nextDense = 0;
    for (std::size_t u = 0; u < nodes; ++u) {
        const std::uint32_t e0 = sh.edgeFirst[u];
        const std::uint32_t nchild = sh.edgeFirst[u + 1] - e0;
        std::uint32_t* r = m_code.data() + offset[u];
        r[0] = nchild | (sh.valueCount[u] ? kTerminalBit : 0u) | (dense[u] ? kDenseBit : 0u) |
               (nchild == 1 ? static_cast<std::uint32_t>(sh.edgeByte[e0]) << 16 : 0u);
        std::uint32_t w = 1;
        if (sh.valueCount[u]) {
            r[w++] = sh.valueFirst[u];
            r[w++] = sh.valueCount[u];
        }
        if (dense[u]) {
            r[w] = nextDense;
            std::uint32_t* t = m_dense.data() + static_cast<std::size_t>(nextDense) * 256;
            for (std::uint32_t k = 0; k < nchild; ++k)
                t[sh.edgeByte[e0 + k]] = offset[sh.edgeChild[e0 + k]];
            ++nextDense;
        } else if (nchild > 1) {
            auto* bytes = reinterpret_cast<unsigned char*>(r + w);
            const std::uint32_t nb = (nchild + 3u) / 4u;
            for (std::uint32_t k = 0; k < nchild; ++k) {
                bytes[k] = sh.edgeByte[e0 + k];
                r[w + nb + k] = offset[sh.edgeChild[e0 + k]];
            }
        }
    }
    m_values = std::move(sh.values);
}

}  // namespace vocarta::dictionary
