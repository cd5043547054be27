#include "dictionary/applier.h"

#include <algorithm>
#include <bit>
#include <cstring>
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
// " " + bytes without a space + " ": such a text can only occur at a space, ending at the
// next one.
bool isWholeWord(const std::string& folded) {
    return folded.size() >= 3 && folded.front() == ' ' && folded.back() == ' ' &&
           folded.find(' ', 1) == folded.size() - 1;
}
}  // namespace

// Whole loads only, the last one overlapping the one before: words are short, and a tail
// put together byte by byte costs more than the rest of the hash.
std::uint64_t Applier::wordHash(const char* p, std::size_t len) {
    auto load8 = [](const char* q) {
        std::uint64_t w;
        std::memcpy(&w, q, 8);
        return w;
    };
    auto load4 = [](const char* q) {
        std::uint32_t w;
        std::memcpy(&w, q, 4);
        return std::uint64_t{w};
    };
    auto mix = [](std::uint64_t h, std::uint64_t w) {
        h = (h ^ w) * 0xBF58476D1CE4E5B9u;
        return h ^ (h >> 31);
    };
    std::uint64_t h = len * 0x9E3779B97F4A7C15u;
    const char* end = p + len;
    if (len >= 8) {
        for (; end - p > 8; p += 8) h = mix(h, load8(p));
        h = mix(h, load8(end - 8));
    } else if (len >= 4) {
        h = mix(h, load4(p) | load4(end - 4) << 32);
    } else if (len) {
        h = mix(h, static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[len / 2]) << 8 |
                       std::uint64_t{static_cast<unsigned char>(end[-1])} << 16);
    }
    h *= 0xD6E8FEB86659FD93u;
    return h ^ (h >> 32);
}

Applier::Applier(const std::vector<std::string>& find, const std::vector<std::string>& repl,
                 std::size_t count)
    : m_first2(65536 / 64, 0), m_first1(256 / 64, 0) {
    struct Texts {
        std::string q;       // find text, "$" removed for case-distinct pairs
        std::string folded;  // q case-folded, the trie's key
        std::string repl;
        std::string replFolded;
        bool exact = false;  // find text held "$"
    };
    std::vector<Texts> pairs;  // pairs with a non-empty find text, in load order
    for (std::size_t k = 0; k < count; ++k) {
        Texts p;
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
        pairs.push_back(std::move(p));
    }

    // Where each pair's texts will stand in m_text (packed in pair order, below).
    std::vector<std::size_t> textAt(pairs.size() + 1, 0);
    for (std::size_t k = 0; k < pairs.size(); ++k)
        textAt[k + 1] = textAt[k] + 2 * (pairs[k].q.size() + pairs[k].repl.size());

    // Whole-word find texts go to the hash table, the others to the trie.
    std::vector<std::uint32_t> words, order;
    for (std::uint32_t idx = 0; idx < pairs.size(); ++idx) {
        const std::string& f = pairs[idx].folded;
        if (isWholeWord(f)) {
            words.push_back(idx);
            continue;
        }
        order.push_back(idx);
        const auto c0 = static_cast<unsigned char>(f[0]);
        if (f.size() == 1)
            setBit(m_first1, c0);
        else
            setBit(m_first2, c0 * 256u + static_cast<unsigned char>(f[1]));
    }
    auto byFolded = [&](std::uint32_t a, std::uint32_t b) {
        return pairs[a].folded < pairs[b].folded;
    };
    if (!words.empty()) {
        std::stable_sort(words.begin(), words.end(), byFolded);
        std::size_t groups = 0;
        for (std::size_t k = 0; k < words.size(); ++k)
            groups += k == 0 || pairs[words[k]].folded != pairs[words[k - 1]].folded;
        std::size_t size = 16;
        while (size < groups * 2) size *= 2;
        m_wordSlots.assign(size, 0);
        m_wordMask = size - 1;
        std::size_t bloomWords = 1;
        while (bloomWords * 64 < groups * 8) bloomWords *= 2;
        m_wordBloom.assign(bloomWords, 0);
        m_bloomMask = bloomWords - 1;
        for (std::size_t k = 0; k < words.size();) {
            const std::string& key = pairs[words[k]].folded;
            std::size_t e = k + 1;
            while (e < words.size() && pairs[words[e]].folded == key) ++e;
            const auto rec = static_cast<std::uint32_t>(m_wordRec.size());
            m_wordRec.push_back(static_cast<std::uint32_t>(key.size()));
            m_wordRec.push_back(static_cast<std::uint32_t>(e - k));
            for (std::size_t j = k; j < e; ++j)  // ascending
                m_wordRec.push_back(words[j] | (pairs[words[j]].exact ? kExactBit : 0u));
            for (std::size_t j = k; j < e; ++j) {
                m_wordRec.push_back(static_cast<std::uint32_t>(textAt[words[j]]));
                m_wordRec.push_back(
                    static_cast<std::uint32_t>(std::uint64_t{textAt[words[j]]} >> 32));
            }
            const std::size_t at = m_wordRec.size();
            m_wordRec.resize(at + (key.size() + 3) / 4, 0);
            std::memcpy(m_wordRec.data() + at, key.data(), key.size());
            const std::uint64_t h = wordHash(key.data(), key.size());
            std::size_t slot = h & m_wordMask;
            while (m_wordSlots[slot]) slot = (slot + 1) & m_wordMask;
            m_wordSlots[slot] = (h >> 32) << 32 | (rec + 1u);
            m_wordBloom[(h >> 32) & m_bloomMask] |= bloomBits(h);
            m_maxWordLen = std::max(m_maxWordLen, key.size());
            k = e;
        }
    }

    // The trie, built from the other find texts in sorted order: nodes come out depth first
    // and every node's children in byte order.
    std::stable_sort(order.begin(), order.end(), byFolded);
    m_hasTrie = !order.empty();
    struct Edge {
        std::uint32_t parent, child;
        unsigned char byte;
    };
    std::vector<Edge> edges;
    constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;
    std::vector<std::uint32_t> terminal(pairs.size(), kNoNode);
    std::vector<std::uint32_t> path{0};
    m_nodes.assign(1, Node{});
    const std::string* prev = nullptr;
    for (std::uint32_t idx : order) {
        const std::string& s = pairs[idx].folded;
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
    for (std::uint32_t t : terminal)
        if (t != kNoNode) ++npat[t];
    std::uint32_t at = 0;
    for (std::size_t u = 0; u < nodes; ++u) {
        m_nodes[u].pat = at;
        m_nodes[u].npat = npat[u];
        at += npat[u];
    }
    m_patIndex.resize(order.size());
    {
        std::vector<std::uint32_t> fill(nodes);
        for (std::size_t u = 0; u < nodes; ++u) fill[u] = m_nodes[u].pat;
        for (std::uint32_t idx = 0; idx < pairs.size(); ++idx)
            if (terminal[idx] != kNoNode) m_patIndex[fill[terminal[idx]]++] = idx;
    }
    m_patExact.resize(m_patIndex.size());
    for (std::size_t k = 0; k < m_patIndex.size(); ++k) m_patExact[k] = pairs[m_patIndex[k]].exact;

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
    // The texts, packed: a pair costs few cache lines when it is applied.
    std::size_t textSize = 0;
    for (const Texts& t : pairs) textSize += 2 * (t.q.size() + t.repl.size());
    m_text.reserve(textSize);
    m_pairs.reserve(pairs.size());
    for (const Texts& t : pairs) {
        m_pairs.push_back({m_text.size(), static_cast<std::uint32_t>(t.q.size()),
                           static_cast<std::uint32_t>(t.repl.size()), t.exact});
        m_text += t.q;
        m_text += t.folded;
        m_text += t.repl;
        m_text += t.replFolded;
    }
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
                line.compare(s, len, findOf(m_pairs[*it])) != 0)
                continue;
            heap.push_back(static_cast<std::uint64_t>(*it) << 32 | s);
            std::push_heap(heap.begin(), heap.end(), std::greater<>());
        }
    }
    return folded.size();  // the end of the line was read too: text appended there matters
}

inline const std::uint32_t* Applier::wordRecord(const char* key, std::size_t len,
                                                std::uint64_t h) const {
    const std::uint64_t tag = h >> 32;
    for (std::size_t slot = h & m_wordMask;; slot = (slot + 1) & m_wordMask) {
        const std::uint64_t v = m_wordSlots[slot];
        if (v == 0) return nullptr;
        if ((v >> 32) != tag) continue;
        const std::uint32_t* r = m_wordRec.data() + ((v & 0xFFFFFFFFu) - 1);
        if (r[0] == len && std::memcmp(r + 2 + 3 * r[1], key, len) == 0) return r;
    }
}

inline void Applier::pushWord(const std::uint32_t* r, const std::string& line, std::size_t s,
                              std::uint32_t minIndex, std::vector<std::uint64_t>& heap) const {
    for (const std::uint32_t *it = r + 2, *end = r + 2 + r[1]; it != end; ++it) {
        const std::uint32_t idx = *it & ~kExactBit;
        if (idx < minIndex) continue;
        const Pair& p = m_pairs[idx];
        if ((*it & kExactBit) && line.compare(s, r[0], findOf(p)) != 0) continue;
        // It will be applied soon: fetch its entry and its texts side by side.
        __builtin_prefetch(&p);
        const std::uint32_t* at = r + 2 + r[1] + 2 * (it - (r + 2));
        __builtin_prefetch(m_text.data() + (at[0] | std::uint64_t{at[1]} << 32));
        heap.push_back(static_cast<std::uint64_t>(idx) << 32 | s);
        std::push_heap(heap.begin(), heap.end(), std::greater<>());
    }
}

std::size_t Applier::lookWord(const std::string& line, const std::string& folded, std::size_t s,
                              std::size_t minEnd, std::uint32_t minIndex,
                              std::vector<std::uint64_t>& heap) const {
    // The closing space can stand at s + 2 .. s + m_maxWordLen - 1.
    const std::size_t n = folded.size();
    const std::size_t limit = std::min(n, s + m_maxWordLen);
    const void* sp = std::memchr(folded.data() + s + 1, ' ', limit - (s + 1));
    if (!sp) return limit == n ? n : limit - 1;
    const auto e = static_cast<std::size_t>(static_cast<const char*>(sp) - folded.data());
    const std::size_t len = e + 1 - s;
    if (len < 3 || e + 1 <= minEnd) return e;
    const std::uint64_t h = wordHash(folded.data() + s, len);
    if (!mayBeWord(h)) return e;
    if (const std::uint32_t* r = wordRecord(folded.data() + s, len, h))
        pushWord(r, line, s, minIndex, heap);
    return e;
}

// The first look at a line for the whole-word texts: every space opens one word, and the
// table lookups of all words are started before the first one is needed.
void Applier::firstWords(const std::string& line, const std::string& folded,
                         const std::uint32_t* spaces, std::size_t count,
                         std::vector<std::uint16_t>& reach, std::vector<std::uint64_t>& heap,
                         std::vector<WordProbe>& batch) const {
    const std::size_t n = folded.size();
    const char* f = folded.data();
    batch.clear();
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t s = spaces[k];
        const std::size_t limit = std::min(n, s + m_maxWordLen);
        const std::size_t close = k + 1 < count ? spaces[k + 1] : n;
        std::size_t last;
        if (close >= limit) {
            last = limit == n ? n : limit - 1;
        } else {
            last = close;
            const std::size_t len = last + 1 - s;
            if (len >= 3) {
                const std::uint64_t h = wordHash(f + s, len);
                if (mayBeWord(h)) {  // most words of a book are in no find text
                    __builtin_prefetch(&m_wordSlots[h & m_wordMask]);
                    batch.push_back(
                        {h, static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(len)});
                }
            }
        }
        reach[s] = std::max(
            reach[s], static_cast<std::uint16_t>(std::min<std::size_t>(last - s, kUnknownReach)));
    }
    for (WordProbe& w : batch) {
        w.rec = 0;
        const std::uint64_t tag = w.hash >> 32;
        for (std::size_t slot = w.hash & m_wordMask;; slot = (slot + 1) & m_wordMask) {
            const std::uint64_t v = m_wordSlots[slot];
            if (v == 0) break;
            if ((v >> 32) != tag) continue;
            w.rec = static_cast<std::uint32_t>(v);
            __builtin_prefetch(m_wordRec.data() + (w.rec - 1));
            break;
        }
    }
    for (const WordProbe& w : batch) {
        if (!w.rec) continue;
        const std::uint32_t* r = m_wordRec.data() + (w.rec - 1);
        if (r[0] != w.len || std::memcmp(r + 2 + 3 * r[1], f + w.start, w.len) != 0) {
            // Another key with the same tag: the plain lookup goes on past it.
            if (const std::uint32_t* r2 = wordRecord(f + w.start, w.len, w.hash))
                pushWord(r2, line, w.start, 0, heap);
            continue;
        }
        pushWord(r, line, w.start, 0, heap);
    }
}

// Looks for occurrences starting at s and returns how far past s the line was read
// (the filter reads two bytes), kUnknownReach when that is too far to keep.
inline std::uint16_t Applier::probe(const std::string& line, const std::string& folded,
                                    std::size_t s, std::size_t minEnd, std::uint32_t minIndex,
                                    std::vector<std::uint64_t>& heap) const {
    std::size_t last = s + 1;
    if (m_hasTrie && mayStart(folded, s))
        last = std::max(last, walk(line, folded, s, minEnd, minIndex, heap));
    if (m_maxWordLen && folded[s] == ' ')
        last = std::max(last, lookWord(line, folded, s, minEnd, minIndex, heap));
    return static_cast<std::uint16_t>(std::min<std::size_t>(last - s, kUnknownReach));
}

// Per-thread buffers, so that a line costs no allocations once they have grown.
struct Applier::Scratch {
    std::string folded, out, outFolded;
    std::vector<std::uint64_t> heap;  // min-heap of (pair index, start) occurrences
    std::vector<std::size_t> cand, occ, head, tail, changedEnd;
    std::vector<std::uint16_t> reach, outReach;
    std::vector<WordProbe> words;
    std::vector<std::uint32_t> spaces;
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
    // The spaces are noted on the way: each opens a word.
    std::vector<std::uint32_t>& spaces = sc.spaces;
    spaces.resize(n + 1);
    std::size_t nspaces = 0;
    for (std::size_t i = 0; i < n; ++i)
        folded[i] = static_cast<char>(fold[static_cast<unsigned char>(stroka[i])]);
    if (m_maxWordLen && std::endian::native == std::endian::little) {
        // Eight bytes at a time: the high bit of each byte that is a space.
        constexpr std::uint64_t kSpaces = 0x2020202020202020u, kLow7 = 0x7F7F7F7F7F7F7F7Fu;
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, folded.data() + i, 8);
            w ^= kSpaces;
            std::uint64_t z = ~(((w & kLow7) + kLow7) | w | kLow7);
            for (; z; z &= z - 1)
                spaces[nspaces++] = static_cast<std::uint32_t>(i + std::countr_zero(z) / 8);
        }
        for (; i < n; ++i)
            if (folded[i] == ' ') spaces[nspaces++] = static_cast<std::uint32_t>(i);
    } else if (m_maxWordLen) {
        for (std::size_t i = 0; i < n; ++i)
            if (folded[i] == ' ') spaces[nspaces++] = static_cast<std::uint32_t>(i);
    }
    heap.clear();
    // reach[s]: the bytes s .. s + reach[s] are all that looking at s has read, so a change
    // behind them cannot change what starts at s.
    std::vector<std::uint16_t>& reach = sc.reach;
    reach.resize(n);
    if (m_hasTrie) {
        for (std::size_t s = 0; s < n; ++s) {
            std::size_t last = s + 1;
            if (mayStart(folded, s)) last = std::max(last, walk(stroka, folded, s, 0, 0, heap));
            reach[s] = static_cast<std::uint16_t>(std::min<std::size_t>(last - s, kUnknownReach));
        }
    } else {
        std::fill(reach.begin(), reach.end(), std::uint16_t{1});
    }
    if (m_maxWordLen) firstWords(stroka, folded, spaces.data(), nspaces, reach, heap, sc.words);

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
        const std::string_view needle = p.exact ? findOf(p) : foldedOf(p), pr = replOf(p);
        const std::size_t L = needle.size(), R = pr.size();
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
            while (a < most && old[a] == pr[a]) ++a;
            while (b < most - a && old[L - 1 - b] == pr[R - 1 - b]) ++b;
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

        if (m == 1) {
            // One occurrence, the usual case: only its changed middle is put in place.
            const std::size_t cs = occ[0] + sc.head[0], oldEnd = sc.changedEnd[0];
            const std::size_t mid = R - sc.tail[0] - sc.head[0];
            stroka.replace(cs, oldEnd - cs, pr.substr(sc.head[0], mid));
            folded.replace(cs, oldEnd - cs, replFoldedOf(p).substr(sc.head[0], mid));
            // Reaches behind the change move with their positions; those inside it are
            // walked anew below.
            if (cs + mid > oldEnd)
                reach.insert(reach.begin() + static_cast<std::ptrdiff_t>(oldEnd), cs + mid - oldEnd,
                             std::uint16_t{0});
            else
                reach.erase(reach.begin() + static_cast<std::ptrdiff_t>(cs + mid),
                            reach.begin() + static_cast<std::ptrdiff_t>(oldEnd));
        } else {
            // The new line and its folded form.
            out.clear();
            outFolded.clear();
            std::size_t lastOld = 0;
            for (std::size_t o : occ) {
                out.append(stroka, lastOld, o - lastOld);
                outFolded.append(folded, lastOld, o - lastOld);
                out.append(pr);
                outFolded.append(replFoldedOf(p));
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
        }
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
            if (!m_hasTrie) {
                // Only whole words: they start at spaces, and of those before the change only
                // the last one can read into it.
                std::size_t b = cs;
                while (b > s && folded[b - 1] != ' ') --b;
                if (b > s && (b - 1 + reach[b - 1] >= cs || reach[b - 1] == kUnknownReach))
                    reach[b - 1] = probe(stroka, folded, b - 1, cs, next, heap);
                for (s = std::max(s, cs); s < ce && s < n; ++s)
                    if (folded[s] == ' ') reach[s] = probe(stroka, folded, s, cs, next, heap);
                walked = std::max(walked, s);
                continue;
            }
            for (; s < ce && s < n; ++s)
                if (s >= cs || s + reach[s] >= cs || reach[s] == kUnknownReach)
                    reach[s] = probe(stroka, folded, s, cs, next, heap);
            walked = std::max(walked, s);
        }
    }
}

}  // namespace vocarta::dictionary
