/*
 * The constructor folds the keys, builds the trie and links its nodes; query then scans a text in
 * one pass, following those links through step. Per-node stamps are shared by all queries, so
 * calls on one index must not overlap.
 */
#include "dictionary/find_text_index.h"

#include <algorithm>
#include <limits>

#include "text/cp1251.h"

namespace vocarta::dictionary {

FindTextIndex::FindTextIndex(std::vector<Pattern> pats) {
    const unsigned char* fold = text::foldTable();
    for (auto& p : pats)
        for (auto& ch : p.key) ch = static_cast<char>(fold[static_cast<unsigned char>(ch)]);
    std::sort(pats.begin(), pats.end(), [](const Pattern& a, const Pattern& b) {
        return a.key != b.key ? a.key < b.key : a.id < b.id;
    });
    // These views point into pats, which must stay unchanged until the trie is built.
    std::vector<std::string_view> keys;
    std::vector<std::uint32_t> ids;
    keys.reserve(pats.size());
    ids.reserve(pats.size());
    for (const Pattern& p : pats) {
        // Kept out of the trie because the root means "no match" in m_out.
        if (p.key.empty()) {
            m_emptyIds.push_back(p.id);
            continue;
        }
        keys.push_back(p.key);
        ids.push_back(p.id);
    }
    m_trie = CompactTrie(keys, ids);

    // Failure and output links, breadth first.
    const std::size_t limit = m_trie.nodeLimit();
    m_fail.assign(limit, CompactTrie::kRoot);
    m_out.assign(limit, CompactTrie::kRoot);
    std::vector<Node> queue;
    m_trie.forEachChild(CompactTrie::kRoot, [&](unsigned char, Node v) { queue.push_back(v); });
    for (std::size_t h = 0; h < queue.size(); ++h) {
        const Node u = queue[h];
        m_trie.forEachChild(u, [&](unsigned char c, Node v) {
            // Starts from u's failure node, which is shallower and already linked. With "abc" and
            // "bc", node "abc" gets "bc" as its link.
            const Node f = step(m_fail[u], c);
            m_fail[v] = f;
            m_out[v] = m_trie.terminal(f) ? f : m_out[f];
            queue.push_back(v);
        });
    }
    m_stamp.assign(limit, 0);
}

void FindTextIndex::query(std::string_view t, std::vector<std::uint32_t>& ids) {
    if (t.empty()) return;
    // Stamps from before a counter wrap could look current, so they are reset; 0 means not yet
    // reported.
    if (++m_query == std::numeric_limits<std::uint32_t>::max()) {
        std::fill(m_stamp.begin(), m_stamp.end(), 0);
        m_query = 1;
    }
    ids.insert(ids.end(), m_emptyIds.begin(), m_emptyIds.end());
    const unsigned char* fold = text::foldTable();
    Node state = CompactTrie::kRoot;
    for (char ch : t) {
        state = step(state, fold[static_cast<unsigned char>(ch)]);
        // Patterns ending here as suffixes are reached through m_out: after "abc", both "abc" and
        // "bc" are reported.
        Node x = m_trie.terminal(state) ? state : m_out[state];
        // A node met before in this query has had its whole output chain reported then.
        while (x != CompactTrie::kRoot && m_stamp[x] != m_query) {
            m_stamp[x] = m_query;
            ids.insert(ids.end(), m_trie.valuesBegin(x), m_trie.valuesEnd(x));
            x = m_out[x];
        }
    }
}

}  // namespace vocarta::dictionary
