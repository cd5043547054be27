#pragma once
// The fast exact form of the dictionary application.
//
// Applying the working pairs one after the other, each as a replace-all over the line, costs
// lines x pairs scans. The result only changes where a pair actually occurs, so the applier
// looks for the lowest-numbered pair after the last one applied that occurs in the line,
// applies it, and goes on from there. Occurrences are found with one multi-pattern
// (Aho-Corasick) automaton over the case-folded find texts; pairs with "$" (case distinct)
// are checked against the unfolded line. Every occurrence found is kept with its position,
// in pair order. After a pair is applied, positions behind its replacements move by the
// change in length, and only the text from each replacement on is scanned again, until the
// automaton is back in the state it had there before (the text beyond then yields the same
// occurrences as before). Occurrences are checked again against the line before they are
// used, since a replacement may have destroyed them.
//
// The result is byte for byte that of the plain walk: every pair in order, replace-all left
// to right without overlap, inserted text not searched again by the same pair.
#include <cstdint>
#include <string>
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
    struct Pair {
        std::string q;       // find text, "$" removed for case-distinct pairs
        std::string folded;  // q case-folded, the automaton's key
        std::string repl;
        std::string replFolded;
        bool exact = false;  // find text held "$"
    };
    // One automaton node: its children (bytes and targets, sorted by byte), the pattern
    // indices ending here (ascending), the failure link, the next node on the failure chain
    // that ends a pattern (0 = none), its depth, and its full transition table if it has one.
    struct Node {
        std::uint32_t child = 0, nchild = 0;
        std::uint32_t pat = 0, npat = 0;
        std::uint32_t fail = 0, out = 0;
        std::uint32_t depth = 0;
        std::int32_t dense = -1;
    };
    struct Scratch;

    std::uint32_t step(std::uint32_t state, unsigned char c) const;
    std::uint32_t stepSparse(std::uint32_t state, unsigned char c) const;
    // Pushes (pair index << 32 | start) for every pair index >= minIndex that ends at
    // position i in state `state`.
    void report(const std::string& line, std::uint32_t state, std::size_t i,
                std::uint32_t minIndex, std::vector<std::uint64_t>& heap) const;

    std::vector<Pair> m_pairs;  // pairs with a non-empty find text, in load order
    std::size_t m_maxLen = 0;
    std::vector<Node> m_nodes;
    std::vector<unsigned char> m_edgeByte;
    std::vector<std::uint32_t> m_edgeNode;
    std::vector<std::uint32_t> m_patIndex;
    std::vector<std::uint32_t> m_dense;  // 256 transitions per dense node
};

}  // namespace vocarta::dictionary
