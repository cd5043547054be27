#pragma once
// The fast exact form of the dictionary application.
//
// Applying the working pairs one after the other, each as a replace-all over the line, costs
// lines x pairs scans. The result only changes where a pair actually occurs, so the applier
// finds every occurrence of every pair in the line once, takes the pairs that occur in pair
// order, applies each, and goes on from there.
//
// Most find texts are whole words, a space, letters and a space: at a space in the line the
// only such text that can occur is the one up to the next space, so those are looked up in
// a hash table, one probe per word, the lookups of a line's words started together. The
// others are found with a trie over the case-folded find texts, walked from every position
// that a two-byte filter lets through. Pairs with "$" (case distinct) are checked against
// the unfolded line. Each occurrence is kept with its position. When a pair has been
// applied, the positions behind its replacements move by the change in length, and only the
// positions from which a find text could reach into a replacement are walked again.
// Occurrences are checked against the line again before they are used, since a replacement
// may have destroyed them.
//
// The result is byte for byte that of the plain walk: every pair in order, replace-all left
// to right without overlap, inserted text not searched again by the same pair.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vocarta::dictionary {

class Applier {
  public:
    // Takes the first `count` pairs of the two lists (a missing text reads as empty).
    Applier(const std::vector<std::string>& find, const std::vector<std::string>& repl,
            std::size_t count);
    void apply(std::string& stroka) const;
    std::size_t patternCount() const { return m_pairs.size(); }

  private:
    // A pair's texts in m_text from `at`: the find text ("$" removed for case-distinct
    // pairs), the same case-folded, the replacement, the same case-folded.
    struct Pair {
        std::size_t at;
        std::uint32_t len, rlen;
        bool exact;  // find text held "$"
    };
    std::string_view findOf(const Pair& p) const { return {m_text.data() + p.at, p.len}; }
    std::string_view foldedOf(const Pair& p) const { return {m_text.data() + p.at + p.len, p.len}; }
    std::string_view replOf(const Pair& p) const {
        return {m_text.data() + p.at + 2 * p.len, p.rlen};
    }
    std::string_view replFoldedOf(const Pair& p) const {
        return {m_text.data() + p.at + 2 * p.len + p.rlen, p.rlen};
    }
    // A trie node, in depth-first order, so that an only child is the next node. `next` is
    // the first edge (several children) or the full table (many children); the pattern
    // indices that end here are m_patIndex[pat .. pat + npat), ascending.
    enum : std::uint8_t { kLeaf = 0, kSingle = 1, kMulti = 2, kDense = 3 };
    struct Node {
        std::uint32_t next = 0;
        std::uint32_t pat = 0, npat = 0;
        std::uint16_t nchild = 0;
        std::uint8_t kind = kLeaf, byte = 0;  // byte: the only child's
    };
    struct Scratch;

    bool mayStart(const std::string& folded, std::size_t s) const;
    // Walks the trie from `s` and pushes (pair index << 32 | s) for every pair index >=
    // minIndex whose find text occurs at s and ends after `minEnd`. Returns the last
    // position it read (the line's length when it read to the end).
    std::size_t walk(const std::string& line, const std::string& folded, std::size_t s,
                     std::size_t minEnd, std::uint32_t minIndex,
                     std::vector<std::uint64_t>& heap) const;
    // The same for the whole-word find texts at a space s.
    std::size_t lookWord(const std::string& line, const std::string& folded, std::size_t s,
                         std::size_t minEnd, std::uint32_t minIndex,
                         std::vector<std::uint64_t>& heap) const;
    static std::uint64_t wordHash(const char* p, std::size_t len);
    const std::uint32_t* wordRecord(const char* key, std::size_t len, std::uint64_t h) const;
    void pushWord(const std::uint32_t* rec, const std::string& line, std::size_t s,
                  std::uint32_t minIndex, std::vector<std::uint64_t>& heap) const;
    struct WordProbe {
        std::uint64_t hash;
        std::uint32_t start, len, rec = 0;
    };
    void firstWords(const std::string& line, const std::string& folded, const std::uint32_t* spaces,
                    std::size_t count, std::vector<std::uint16_t>& reach,
                    std::vector<std::uint64_t>& heap, std::vector<WordProbe>& batch) const;
    static constexpr std::size_t kUnknownReach = 0xFFFF;
    std::uint16_t probe(const std::string& line, const std::string& folded, std::size_t s,
                        std::size_t minEnd, std::uint32_t minIndex,
                        std::vector<std::uint64_t>& heap) const;

    std::vector<Pair> m_pairs;  // pairs with a non-empty find text, in load order
    std::string m_text;
    std::size_t m_maxLen = 0;
    std::vector<Node> m_nodes;
    std::vector<unsigned char> m_edgeByte;
    std::vector<std::uint32_t> m_edgeNode;
    std::vector<std::uint32_t> m_dense;  // 256 children per dense node, 0 = none
    // The walks' form of the trie: per node, in depth-first order, a header word (children,
    // flags, an only child's byte), then [first pattern, pattern count] for a node where find
    // texts end, then the dense table's number, or the children's bytes (four to a word)
    // followed by their record offsets. An only child's record comes right after.
    static constexpr std::uint32_t kChildMask = 0x1FF, kTerminalBit = 0x200, kDenseBit = 0x400;
    std::vector<std::uint32_t> m_code;
    std::vector<std::uint32_t> m_patIndex;
    std::vector<std::uint8_t> m_patExact;  // beside m_patIndex: that pair's find text held "$"
    std::vector<std::uint64_t> m_first2;   // bit c0 * 256 + c1: some find text starts so
    std::vector<std::uint64_t> m_first1;   // bit c0: some find text is that one byte

    // Whole-word find texts (" " + no spaces + " "): an open-addressing table of (hash tag,
    // record offset); a record in m_wordRec is [key length, pattern count, pattern indices
    // ascending..., their texts' offsets in m_text as low and high words..., key bytes four
    // to a word]; a pattern index with kExactBit is case distinct.
    static constexpr std::uint32_t kExactBit = 0x80000000u;
    std::vector<std::uint64_t> m_wordSlots;  // tag << 32 | record offset + 1, 0 = empty
    std::vector<std::uint32_t> m_wordRec;
    std::size_t m_wordMask = 0;
    // A filter before the table, small enough to stay in the cache: most words of a book
    // are in no find text. Bit pair bloomBits(h) of word (h >> 32) & m_bloomMask.
    std::vector<std::uint64_t> m_wordBloom;
    std::size_t m_bloomMask = 0;
    static std::uint64_t bloomBits(std::uint64_t h) {
        return std::uint64_t{1} << ((h >> 52) & 63) | std::uint64_t{1} << (h >> 58);
    }
    bool mayBeWord(std::uint64_t h) const {
        const std::uint64_t b = bloomBits(h);
        return (m_wordBloom[(h >> 32) & m_bloomMask] & b) == b;
    }
    std::size_t m_maxWordLen = 0;  // 0: no whole-word find texts
    bool m_hasTrie = false;        // some find texts are not whole words
};

}  // namespace vocarta::dictionary
