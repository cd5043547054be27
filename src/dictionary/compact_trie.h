#pragma once
// A byte trie over many keys, packed for walks that touch few cache lines.
//
// Built once from keys in ascending byte order (equal keys side by side); each key carries a
// value, and the values of the keys that end at one node are kept in the order given. The
// nodes are records in one array, in depth-first order, so that an only child's record
// follows its parent's and a node's edges lie next to it:
//   a header word (children, flags, an only child's byte),
//   [first value, value count] for a node where keys end,
//   then the dense table's number, or the children's bytes (four to a word) followed by
//   their record offsets.
// Nodes with many children (the root always) get a full table of 256 children instead: they
// sit near the root and are passed most often.
//
// A node is named by its record offset; the root is 0, which no edge leads to, so 0 also
// stands for "no child".
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vocarta::dictionary {

// The positions of `keys` in ascending byte order, equal keys by position.
std::vector<std::uint32_t> ascendingOrder(const std::vector<std::string_view>& keys);

class CompactTrie {
  public:
    using Node = std::uint32_t;
    static constexpr Node kRoot = 0, kNone = 0;

    CompactTrie() = default;
    // `keys` ascending, none empty; values[k] belongs to keys[k].
    CompactTrie(const std::vector<std::string_view>& keys,
                const std::vector<std::uint32_t>& values);

    bool empty() const { return m_code.size() <= 1; }

    Node child(Node u, unsigned char c) const {
        const std::uint32_t* code = m_code.data();
        const std::uint32_t h = code[u];
        const std::uint32_t nchild = h & kChildMask;
        const std::uint32_t* r = code + u + 1 + ((h & kTerminalBit) ? 2 : 0);
        if (h & kDenseBit) return m_dense[static_cast<std::size_t>(r[0]) * 256 + c];
        if (nchild == 1) return ((h >> 16) & 0xFF) == c ? static_cast<Node>(r - code) : kNone;
        if (nchild == 0) return kNone;
        const auto* bytes = reinterpret_cast<const unsigned char*>(r);
        const std::uint32_t nb = (nchild + 3u) / 4u;
        for (std::uint32_t k = 0; k < nchild; ++k)
            if (bytes[k] == c) return r[nb + k];
        return kNone;
    }

    bool terminal(Node u) const { return m_code[u] & kTerminalBit; }
    // The values of the keys that end at u (u terminal), in the order they were given.
    const std::uint32_t* valuesBegin(Node u) const { return m_values.data() + m_code[u + 1]; }
    const std::uint32_t* valuesEnd(Node u) const {
        return m_values.data() + m_code[u + 1] + m_code[u + 2];
    }
    // Where a value stands among all values, for arrays kept beside them.
    std::size_t valueSlot(const std::uint32_t* v) const {
        return static_cast<std::size_t>(v - m_values.data());
    }
    const std::vector<std::uint32_t>& values() const { return m_values; }

    // Walks from the root along p[s], p[s + 1], ... up to p[n - 1]; at every node where keys
    // end, calls onValues(i, begin, end) with the position i of the byte that led there.
    // Returns the position of the first byte without an edge, or n when the walk read to
    // the end.
    template <class F>
    std::size_t walk(const char* p, std::size_t s, std::size_t n, F&& onValues) const {
        Node u = kRoot;
        for (std::size_t i = s; i < n; ++i) {
            u = child(u, static_cast<unsigned char>(p[i]));
            if (u == kNone) return i;
            if (terminal(u)) onValues(i, valuesBegin(u), valuesEnd(u));
        }
        return n;
    }

    // Calls f(byte, child) for every child of u, in byte order.
    template <class F>
    void forEachChild(Node u, F&& f) const {
        const std::uint32_t h = m_code[u];
        const std::uint32_t nchild = h & kChildMask;
        const std::uint32_t* r = m_code.data() + u + 1 + ((h & kTerminalBit) ? 2 : 0);
        if (h & kDenseBit) {
            const std::uint32_t* t = m_dense.data() + static_cast<std::size_t>(r[0]) * 256;
            for (unsigned c = 0; c < 256; ++c)
                if (t[c]) f(static_cast<unsigned char>(c), t[c]);
        } else if (nchild == 1) {
            f(static_cast<unsigned char>((h >> 16) & 0xFF), static_cast<Node>(r - m_code.data()));
        } else if (nchild > 1) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(r);
            const std::uint32_t nb = (nchild + 3u) / 4u;
            for (std::uint32_t k = 0; k < nchild; ++k) f(bytes[k], r[nb + k]);
        }
    }

    // Upper bound of the node names plus one: arrays indexed by node have this size.
    std::size_t nodeLimit() const { return m_code.size(); }

  private:
    static constexpr std::uint32_t kChildMask = 0x1FF, kTerminalBit = 0x200, kDenseBit = 0x400;
    std::vector<std::uint32_t> m_code{0};  // an empty trie: a root without children
    std::vector<std::uint32_t> m_dense;    // 256 children per dense node, 0 = none
    std::vector<std::uint32_t> m_values;
};

}  // namespace vocarta::dictionary
