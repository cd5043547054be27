#pragma once
// The fast exact form of the dictionary application.
//
// Applying the working pairs one after the other, each as a replace-all over the line, costs
// lines x pairs scans. The result only changes where a pair actually occurs, so the applier
// looks for the lowest-numbered pair after the last one applied that occurs in the line,
// applies it, and goes on from there. Occurrences are found with one multi-pattern
// (Aho-Corasick) automaton over the case-folded find texts; pairs with "$" (case distinct)
// are checked against the unfolded line. After a pair is applied only the text around its
// insertions can hold new occurrences, so only that text is scanned again; occurrences
// found earlier are checked again before they are used.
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
        bool exact = false;  // find text held "$"
    };
    // Pushes every pair index >= minIndex occurring in [lo, hi) of the line.
    void scan(const std::string& line, const std::string& folded, std::size_t lo, std::size_t hi,
              std::uint32_t minIndex, std::vector<std::uint32_t>& out) const;
    std::uint32_t step(std::uint32_t state, unsigned char c) const;

    std::vector<Pair> m_pairs;  // pairs with a non-empty find text, in load order
    std::size_t m_maxLen = 0;

    // The automaton: children in one sorted array per node, failure links, the next node
    // on the failure chain that ends a pattern, and the pattern indices ending at a node.
    std::vector<std::uint32_t> m_childBegin;  // per node, into m_childByte/m_childNode
    std::vector<unsigned char> m_childByte;
    std::vector<std::uint32_t> m_childNode;
    std::vector<std::uint32_t> m_fail;
    std::vector<std::uint32_t> m_out;  // node whose patterns to report next, 0 = none
    std::vector<std::uint32_t> m_depth;
    std::vector<std::uint32_t> m_patBegin;  // per node, into m_patIndex (ascending)
    std::vector<std::uint32_t> m_patIndex;
    std::uint32_t m_root[256] = {};  // full transition table of the root
};

}  // namespace vocarta::dictionary
