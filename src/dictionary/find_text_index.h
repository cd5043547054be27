#pragma once
// Which of many find texts occur in a text, case-insensitively: an Aho–Corasick automaton
// over the folded find texts, on the dictionary's compact trie. Each pattern carries an id;
// a query reports every id whose pattern occurs in the text, each once, in no particular
// order. An empty pattern occurs in every non-empty text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/compact_trie.h"

namespace vocarta::dictionary {

class FindTextIndex {
  public:
    struct Pattern {
        std::string key;  // find text, folded here
        std::uint32_t id;
    };

    explicit FindTextIndex(std::vector<Pattern> pats);

    // Appends the ids of the patterns occurring in t to `ids`. Not const: the index keeps
    // per-query marks.
    void query(std::string_view t, std::vector<std::uint32_t>& ids);

  private:
    using Node = CompactTrie::Node;
    Node step(Node state, unsigned char c) const {
        for (;;) {
            const Node n = m_trie.child(state, c);
            if (n != CompactTrie::kNone) return n;
            if (state == CompactTrie::kRoot) return CompactTrie::kRoot;
            state = m_fail[state];
        }
    }

    CompactTrie m_trie;  // values: pattern ids
    // Per node (indexed by its name): the failure link, and the nearest proper suffix node
    // where a pattern ends (the root for none).
    std::vector<Node> m_fail, m_out;
    std::vector<std::uint32_t> m_emptyIds;
    std::vector<std::uint32_t> m_stamp;  // per node: the last query that reported it
    std::uint32_t m_query = 0;
};

}  // namespace vocarta::dictionary
