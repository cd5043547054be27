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
// a hash table (word_table.h), one probe per word, the lookups of a line's words started
// together. The others are found with a trie over the case-folded find texts
// (compact_trie.h), walked from every position that a two-byte filter lets through. Pairs
// with "$" (case distinct) are checked against the unfolded line. Each occurrence is kept
// with its position. When a pair has been applied, the positions behind its replacements
// move by the change in length, and only the positions from which a find text could reach
// into a replacement are walked again. Occurrences are checked against the line again
// before they are used, since a replacement may have destroyed them.
//
// The result is byte for byte that of the plain walk: every pair in order, replace-all left
// to right without overlap, inserted text not searched again by the same pair -- unless a
// pair would grow the line past its bound (pairs such as "а" -> "аа" one after the other
// double it each time): then the line stays as it stood before that pair, and the pairs
// from it on are left out for that line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/big_array.h"
#include "dictionary/compact_trie.h"
#include "dictionary/dictionary.h"
#include "dictionary/word_table.h"

namespace vocarta::dictionary {

class Applier {
  public:
    // Takes the first `count` pairs of the two lists (a missing text reads as empty).
    Applier(const std::vector<std::string>& find, const std::vector<std::string>& repl,
            std::size_t count);
    std::optional<GrowthStop> apply(std::string& line) const;
    std::size_t patternCount() const { return m_pairs.size(); }

  private:
    // A pair's texts in m_text from `at`: the find text ("$" removed for case-distinct
    // pairs) and the replacement; the same case-folded from m_foldedAt + at.
    struct Pair {
        std::size_t at;
        std::uint32_t len, rlen;
        std::uint32_t source;  // position in the lists given
        bool exact;            // find text held "$"
    };
    std::string_view findOf(const Pair& p) const { return {m_text.data() + p.at, p.len}; }
    std::string_view foldedOf(const Pair& p) const {
        return {m_text.data() + m_foldedAt + p.at, p.len};
    }
    std::string_view replOf(const Pair& p) const { return {m_text.data() + p.at + p.len, p.rlen}; }
    std::string_view replFoldedOf(const Pair& p) const {
        return {m_text.data() + m_foldedAt + p.at + p.len, p.rlen};
    }
    struct Scratch;

    // The steps of apply().
    void foldLine(const std::string& line, Scratch& sc) const;
    void findEverything(const std::string& line, bool withReach, Scratch& sc) const;
    bool takeOccurrences(std::uint32_t k, std::size_t first, const std::string& line,
                         Scratch& sc) const;
    void measureChanges(const Pair& p, const std::string& line, Scratch& sc) const;
    void moveKnownOccurrences(std::ptrdiff_t d, Scratch& sc) const;
    void replaceOne(const Pair& p, std::string& line, Scratch& sc) const;
    void replaceAll(const Pair& p, std::string& line, std::ptrdiff_t d, Scratch& sc) const;
    void lookIntoChanges(const Pair& p, const std::string& line, std::ptrdiff_t d,
                         std::uint32_t next, Scratch& sc) const;
    bool applyNoted(std::string& line, std::size_t limit, std::uint32_t& next,
                    std::optional<GrowthStop>& stop, Scratch& sc) const;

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
    void pushWord(const std::uint32_t* rec, const std::string& line, std::size_t s,
                  std::uint32_t minIndex, std::vector<std::uint64_t>& heap, bool asHeap) const;
    void firstWords(const std::string& line, bool withReach, Scratch& sc) const;
    static constexpr std::size_t kUnknownReach = 0xFFFF;
    std::uint16_t probe(const std::string& line, const std::string& folded, std::size_t s,
                        std::size_t minEnd, std::uint32_t minIndex,
                        std::vector<std::uint64_t>& heap) const;

    BigArray<Pair> m_pairs;  // pairs with a non-empty find text, in load order
    BigArray<char> m_text;
    std::size_t m_foldedAt = 0;  // the folded half of m_text
    std::size_t m_maxLen = 0;

    // Find texts that are not whole words, folded; the values are pair indices, ascending
    // per node. m_patExact, beside the trie's values: that pair's find text held "$".
    CompactTrie m_trie;
    std::vector<std::uint8_t> m_patExact;
    std::vector<std::uint64_t> m_first2;  // bit c0 * 256 + c1: some find text starts so
    std::vector<std::uint64_t> m_first1;  // bit c0: some find text is that one byte
    // Bit c: some folded find text holds byte c. A replacement whose new bytes are none of
    // these (a stress mark, say) can make no new occurrence.
    std::vector<std::uint64_t> m_keyBytes;

    // Whole-word find texts (" " + no spaces + " "), folded; the values are pair indices
    // (kExactBit: case distinct), the hints their texts' offsets in m_text.
    static constexpr std::uint32_t kExactBit = 0x80000000u;
    WordTable m_words;
    // Per pair, with whole-word find texts only: its replacement is a whole word too (" " +
    // no spaces + " ") that no later pair's find text is. In a line of such words, putting
    // it for one of them changes that word alone, into one that no later pair looks for.
    std::vector<std::uint8_t> m_quiet;
};

}  // namespace vocarta::dictionary
