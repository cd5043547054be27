#include "dictionary/applier.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <span>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/cp1251.h"

namespace vocarta::dictionary {

namespace {

constexpr std::uint64_t kPosMask = 0xFFFFFFFFu;

inline bool testBit(const std::vector<std::uint64_t>& bits, std::size_t b) {
    return (bits[b >> 6] >> (b & 63)) & 1u;
}
inline void setBit(std::vector<std::uint64_t>& bits, std::size_t b) {
    bits[b >> 6] |= std::uint64_t{1} << (b & 63);
}
// " " + bytes without a space + " ": such a text can only occur at a space, ending at the
// next one.
bool isWholeWord(std::string_view folded) {
    return folded.size() >= 3 && folded.front() == ' ' && folded.back() == ' ' &&
           folded.find(' ', 1) == folded.size() - 1;
}

inline void pushOccurrence(std::vector<std::uint64_t>& heap, std::uint32_t idx, std::size_t s) {
    heap.push_back(static_cast<std::uint64_t>(idx) << 32 | s);
    std::push_heap(heap.begin(), heap.end(), std::greater<>());
}

// dst[i] = the folded src[i]; the two do not overlap.
inline void foldBytes(const char* src, std::size_t n, char* dst) {
    text::foldInto(src, n, dst);
}

// The positions of the spaces in f[0, n) into sp (room for n + 1); returns their count.
std::size_t findSpaces(const char* __restrict f, std::size_t n, std::uint32_t* __restrict sp) {
    std::size_t count = 0, i = 0;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    for (; i + 16 <= n; i += 16) {
        auto m = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f + i)), space)));
        for (; m; m &= m - 1)
            sp[count++] = static_cast<std::uint32_t>(i + static_cast<unsigned>(__builtin_ctz(m)));
    }
#endif
    for (; i < n; ++i) {
        sp[count] = static_cast<std::uint32_t>(i);
        count += f[i] == ' ';
    }
    return count;
}

struct WordProbe {
    std::uint64_t hash;
    std::uint32_t start, len, rec = 0;
};

}  // namespace

// Per-thread buffers, so that a line costs no allocations once they have grown.
struct Applier::Scratch {
    std::string folded, out, outFolded;
    std::vector<std::uint64_t> heap;  // min-heap of (pair index, start) occurrences
    std::vector<std::size_t> cand, occ, head, tail, changedEnd;
    // reach[s]: the bytes s .. s + reach[s] are all that looking at s has read, so a change
    // behind them cannot change what starts at s.
    std::vector<std::uint16_t> reach, outReach;
    std::vector<WordProbe> words;
    std::vector<std::uint32_t> spaces;
    std::size_t nspaces = 0;
    // The changes noted by applyNoted, against the line as it came: bytes [from, to) become
    // `len` bytes of m_text from `text`. mark[i]: kReplaced, byte i is among them;
    // kInsertedBefore, text was put in before byte i.
    struct Edit {
        std::uint32_t from, to, len;
        std::size_t text;
    };
    std::vector<Edit> edits, changes;
    std::vector<std::uint8_t> mark;
};

namespace {
constexpr std::uint8_t kReplaced = 1, kInsertedBefore = 2;

// Some of m[0, len) is not zero; m[len, len + 8) may be read.
inline bool anyMarked(const std::uint8_t* m, std::size_t len) {
    for (; len >= 8; m += 8, len -= 8) {
        std::uint64_t w;
        std::memcpy(&w, m, 8);
        if (w) return true;
    }
    if (len == 0) return false;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint64_t w;
    std::memcpy(&w, m, 8);
    return (w & ((std::uint64_t{1} << (8 * len)) - 1)) != 0;
#else
    for (std::size_t i = 0; i < len; ++i)
        if (m[i]) return true;
    return false;
#endif
}
}  // namespace

Applier::Applier(const std::vector<std::string>& find, const std::vector<std::string>& repl,
                 std::size_t count)
    : m_first2(65536 / 64, 0), m_first1(256 / 64, 0), m_keyBytes(256 / 64, 0) {
    static const std::string kEmpty;
    auto findAt = [&](std::size_t k) -> const std::string& {
        return k < find.size() ? find[k] : kEmpty;
    };
    auto replAt = [&](std::size_t k) -> const std::string& {
        return k < repl.size() ? repl[k] : kEmpty;
    };
    // The texts, packed in pair order: a pair costs few cache lines when it is applied, and
    // the build needs no text of its own. The folded half is folded in one go.
    std::size_t textSize = 0, pairs = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::string& f = findAt(k);
        const auto q =
            f.size() - (std::memchr(f.data(), '$', f.size())
                            ? static_cast<std::size_t>(std::count(f.begin(), f.end(), '$'))
                            : 0);
        if (q == 0) continue;  // an empty find text replaces nothing
        textSize += 2 * (q + replAt(k).size());
        ++pairs;
    }
    m_text.resize(textSize);
    m_pairs.reserve(pairs);
    char* out = m_text.data();
    m_foldedAt = textSize / 2;
    for (std::size_t k = 0; k < count; ++k) {
        const std::string& f = findAt(k);
        const bool exact = f.find('$') != std::string::npos;
        if (f.empty()) continue;  // (nothing is written for it: m_text may even be empty)
        char* const at = out;
        if (exact) {
            for (char c : f)
                if (c != '$') *out++ = c;
        } else {
            std::memcpy(out, f.data(), f.size());
            out += f.size();
        }
        const auto len = static_cast<std::size_t>(out - at);
        if (len == 0) continue;
        const std::string& r = replAt(k);
        std::memcpy(out, r.data(), r.size());
        out += r.size();
        m_pairs.push_back({static_cast<std::size_t>(at - m_text.data()),
                           static_cast<std::uint32_t>(len), static_cast<std::uint32_t>(r.size()),
                           static_cast<std::uint32_t>(k), exact});
        m_maxLen = std::max(m_maxLen, len);
    }
    foldBytes(m_text.data(), m_foldedAt, m_text.data() + m_foldedAt);

    // Whole-word find texts go to the word table, the others to the trie.
    BigArray<WordTable::Item> words;
    words.reserve(m_pairs.size());
    std::vector<std::string_view> keys;
    std::vector<std::uint32_t> order;
    std::array<std::uint8_t, 256> keyByte{};
    for (std::uint32_t idx = 0; idx < m_pairs.size(); ++idx) {
        const std::string_view f = foldedOf(m_pairs[idx]);
        for (char c : f) keyByte[static_cast<unsigned char>(c)] = 1;
        if (isWholeWord(f)) {
            words.push_back({f, idx | (m_pairs[idx].exact ? kExactBit : 0u), m_pairs[idx].at});
            continue;
        }
        keys.push_back(f);
        order.push_back(idx);
        const auto c0 = static_cast<unsigned char>(f[0]);
        if (f.size() == 1)
            setBit(m_first1, c0);
        else
            setBit(m_first2, c0 * 256u + static_cast<unsigned char>(f[1]));
    }
    for (unsigned c = 0; c < 256; ++c)
        if (keyByte[c]) setBit(m_keyBytes, c);
    m_words = WordTable(words);

    // The trie takes its keys in ascending order, equal keys in pair order.
    const std::vector<std::uint32_t> sorted = ascendingOrder(keys);
    std::vector<std::string_view> sortedKeys(keys.size());
    std::vector<std::uint32_t> values(keys.size());
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        sortedKeys[k] = keys[sorted[k]];
        values[k] = order[sorted[k]];
    }
    m_trie = CompactTrie(sortedKeys, values);
    m_patExact.resize(m_trie.values().size());
    for (std::size_t k = 0; k < m_patExact.size(); ++k)
        m_patExact[k] = m_pairs[m_trie.values()[k]].exact;

    m_quiet.assign(m_pairs.size(), 0);
    if (m_trie.empty()) {
        for (std::uint32_t idx = 0; idx < m_pairs.size(); ++idx) {
            const std::string_view rf = replFoldedOf(m_pairs[idx]);
            if (!isWholeWord(rf)) continue;
            const std::uint64_t h = WordTable::hash(rf.data(), rf.size());
            const std::uint32_t* r =
                m_words.mayHold(h) ? m_words.find(rf.data(), rf.size(), h) : nullptr;
            bool later = false;
            for (std::uint32_t v = 0; r && v < WordTable::valueCount(r) && !later; ++v)
                later = (WordTable::valuesOf(r)[v] & ~kExactBit) > idx;
            m_quiet[idx] = !later;
        }
    }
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
    const std::size_t last = m_trie.walk(
        folded.data(), s, folded.size(),
        [&](std::size_t i, const std::uint32_t* b, const std::uint32_t* e) {
            if (i + 1 <= minEnd) return;
            const std::size_t len = i + 1 - s;
            for (const std::uint32_t* it = e[-1] < minIndex ? e : std::lower_bound(b, e, minIndex);
                 it != e; ++it) {
                if (m_patExact[m_trie.valueSlot(it)] &&
                    line.compare(s, len, findOf(m_pairs[*it])) != 0)
                    continue;
                pushOccurrence(heap, *it, s);
            }
        });
    return last;  // at the end of the line: text appended there matters
}

inline void Applier::pushWord(const std::uint32_t* r, const std::string& line, std::size_t s,
                              std::uint32_t minIndex, std::vector<std::uint64_t>& heap,
                              bool asHeap) const {
    const std::uint32_t count = WordTable::valueCount(r);
    const std::uint32_t* values = WordTable::valuesOf(r);
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t idx = values[k] & ~kExactBit;
        if (idx < minIndex) continue;
        const Pair& p = m_pairs[idx];
        if ((values[k] & kExactBit) && line.compare(s, WordTable::keyLength(r), findOf(p)) != 0)
            continue;
        // It will be applied soon: fetch its entry and its texts side by side.
        __builtin_prefetch(&p);
        __builtin_prefetch(m_text.data() + WordTable::hintOf(r, k));
        __builtin_prefetch(m_text.data() + m_foldedAt + WordTable::hintOf(r, k));
        if (asHeap)
            pushOccurrence(heap, idx, s);
        else
            heap.push_back(static_cast<std::uint64_t>(idx) << 32 | s);
    }
}

std::size_t Applier::lookWord(const std::string& line, const std::string& folded, std::size_t s,
                              std::size_t minEnd, std::uint32_t minIndex,
                              std::vector<std::uint64_t>& heap) const {
    // The closing space can stand at s + 2 .. s + maxKeyLen - 1.
    const std::size_t n = folded.size();
    const std::size_t limit = std::min(n, s + m_words.maxKeyLen());
    const void* sp = std::memchr(folded.data() + s + 1, ' ', limit - (s + 1));
    if (!sp) return limit == n ? n : limit - 1;
    const auto e = static_cast<std::size_t>(static_cast<const char*>(sp) - folded.data());
    const std::size_t len = e + 1 - s;
    if (len < 3 || e + 1 <= minEnd) return e;
    const std::uint64_t h = WordTable::hash(folded.data() + s, len);
    if (!m_words.mayHold(h)) return e;
    if (const std::uint32_t* r = m_words.find(folded.data() + s, len, h))
        pushWord(r, line, s, minIndex, heap, true);
    return e;
}

// The first look at a line for the whole-word texts: every space opens one word, and the
// table lookups of all words are started before the first one is needed.
void Applier::firstWords(const std::string& line, bool withReach, Scratch& sc) const {
    const std::string& folded = sc.folded;
    const std::size_t n = folded.size();
    const char* f = folded.data();
    const std::size_t maxLen = m_words.maxKeyLen();
    const std::uint32_t* sp = sc.spaces.data();  // sp[nspaces] is n
    const std::size_t ns = sc.nspaces;
    std::vector<WordProbe>& words = sc.words;
    if (words.size() < ns) words.resize(ns);
    std::size_t nb = 0;
    for (std::size_t k = 0; k < ns; ++k) {
        const std::size_t s = sp[k], close = sp[k + 1], len = close + 1 - s;
        if (withReach) {
            const std::size_t limit = std::min(n, s + maxLen);
            const std::size_t last = close < limit ? close : limit == n ? n : limit - 1;
            sc.reach[s] = std::max(sc.reach[s], static_cast<std::uint16_t>(std::min<std::size_t>(
                                                    last - s, kUnknownReach)));
        }
        if (close == n || len > maxLen || !m_words.mayHoldLength(len)) continue;
        const std::uint64_t h = WordTable::hash(f + s, len);
        if (!m_words.mayHold(h)) continue;  // most words of a book are in no find text
        m_words.prefetchSlot(h);
        words[nb++] = {h, static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(len)};
    }
    const std::span<WordProbe> batch(words.data(), nb);
    for (WordProbe& w : batch) {
        w.rec = m_words.firstTagged(w.hash);
        if (w.rec) m_words.prefetchRecord(w.rec);
    }
    for (const WordProbe& w : batch) {
        if (!w.rec) continue;
        const std::uint32_t* r = m_words.record(w.rec);
        if (!WordTable::holds(r, f + w.start, w.len)) {
            // Another key with the same tag: the plain lookup goes on past it.
            if (const std::uint32_t* r2 = m_words.find(f + w.start, w.len, w.hash))
                pushWord(r2, line, w.start, 0, sc.heap, false);
            continue;
        }
        pushWord(r, line, w.start, 0, sc.heap, false);
    }
}

// Looks for occurrences starting at s and returns how far past s the line was read
// (the filter reads two bytes), kUnknownReach when that is too far to keep.
inline std::uint16_t Applier::probe(const std::string& line, const std::string& folded,
                                    std::size_t s, std::size_t minEnd, std::uint32_t minIndex,
                                    std::vector<std::uint64_t>& heap) const {
    std::size_t last = s + 1;
    if (!m_trie.empty() && mayStart(folded, s))
        last = std::max(last, walk(line, folded, s, minEnd, minIndex, heap));
    if (!m_words.empty() && folded[s] == ' ')
        last = std::max(last, lookWord(line, folded, s, minEnd, minIndex, heap));
    return static_cast<std::uint16_t>(std::min<std::size_t>(last - s, kUnknownReach));
}

// The folded line, and its spaces noted on the way: each opens a word.
void Applier::foldLine(const std::string& line, Scratch& sc) const {
    const std::size_t n = line.size();
    sc.folded.resize(n);
    foldBytes(line.data(), n, sc.folded.data());
    sc.nspaces = 0;
    if (m_words.empty()) return;
    if (sc.spaces.size() < n + 1) sc.spaces.resize(n + 1);  // only grows: no clearing per line
    sc.nspaces = findSpaces(sc.folded.data(), n, sc.spaces.data());
    sc.spaces[sc.nspaces] = static_cast<std::uint32_t>(n);  // where the last word ends
}

// Every occurrence of every pair in the line as it came; the reaches too unless `withReach`
// is false (the trie is empty then).
void Applier::findEverything(const std::string& line, bool withReach, Scratch& sc) const {
    const std::size_t n = line.size();
    sc.heap.clear();
    if (withReach) sc.reach.resize(n);
    if (!m_trie.empty()) {
        for (std::size_t s = 0; s < n; ++s) {
            std::size_t last = s + 1;
            if (mayStart(sc.folded, s))
                last = std::max(last, walk(line, sc.folded, s, 0, 0, sc.heap));
            sc.reach[s] =
                static_cast<std::uint16_t>(std::min<std::size_t>(last - s, kUnknownReach));
        }
    } else if (withReach) {
        std::fill(sc.reach.begin(), sc.reach.end(), std::uint16_t{1});
    }
    if (m_words.empty()) return;
    firstWords(line, withReach, sc);
    // The words' occurrences came in unordered: without the trie's they may as well be
    // sorted (which is a heap too, and what applyNoted takes).
    if (m_trie.empty())
        std::sort(sc.heap.begin(), sc.heap.end());
    else
        std::make_heap(sc.heap.begin(), sc.heap.end(), std::greater<>());
}

// Every known occurrence of pair k (the first at `first`), left to right, into sc.occ as
// replace-all takes them: without overlap, and each checked against the line as it now
// stands, since an earlier pair may have destroyed it. False when none is left.
bool Applier::takeOccurrences(std::uint32_t k, std::size_t first, const std::string& line,
                              Scratch& sc) const {
    std::vector<std::uint64_t>& heap = sc.heap;
    sc.cand.assign(1, first);
    while (!heap.empty() && (heap.front() >> 32) == k) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        sc.cand.push_back(static_cast<std::size_t>(heap.back() & kPosMask));
        heap.pop_back();
    }
    const Pair& p = m_pairs[k];
    const std::string& hay = p.exact ? line : sc.folded;
    const std::string_view needle = p.exact ? findOf(p) : foldedOf(p);
    const std::size_t L = needle.size(), n = line.size();
    sc.occ.clear();
    std::size_t lastEnd = 0;
    for (std::size_t pos : sc.cand) {
        if (pos < lastEnd || pos + L > n) continue;
        if (hay.compare(pos, L, needle) != 0) continue;
        sc.occ.push_back(pos);
        lastEnd = pos + L;
    }
    return !sc.occ.empty();
}

// What really changes in each occurrence: a stress mark, say, leaves the text before and
// after it as it was. Old [occ + head, occ + L - tail) becomes new [at + head, at + R - tail).
void Applier::measureChanges(const Pair& p, const std::string& line, Scratch& sc) const {
    const std::string_view pr = replOf(p);
    const std::size_t L = p.len, R = pr.size(), m = sc.occ.size();
    sc.head.resize(m);
    sc.tail.resize(m);
    sc.changedEnd.resize(m);
    const std::size_t most = std::min(L, R);
    for (std::size_t j = 0; j < m; ++j) {
        const char* old = line.data() + sc.occ[j];
        std::size_t a = 0, b = 0;
        while (a < most && old[a] == pr[a]) ++a;
        while (b < most - a && old[L - 1 - b] == pr[R - 1 - b]) ++b;
        sc.head[j] = a;
        sc.tail[j] = b;
        sc.changedEnd[j] = sc.occ[j] + L - b;
    }
}

namespace {
// Position in the new line of old position `pos` that lies behind j replacements.
inline std::size_t moved(std::size_t j, std::size_t pos, std::ptrdiff_t d) {
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(pos) +
                                    static_cast<std::ptrdiff_t>(j) * d);
}
}  // namespace

// Known occurrences move with the text; one that started inside a changed text goes to the
// start of its change (the order stays, and takeOccurrences will drop it).
void Applier::moveKnownOccurrences(std::ptrdiff_t d, Scratch& sc) const {
    const auto& occ = sc.occ;
    const std::size_t m = occ.size();
    if (m == 1) {  // the usual case
        const std::size_t cs = occ[0] + sc.head[0], ce = sc.changedEnd[0];
        for (std::uint64_t& e : sc.heap) {
            const auto pos = static_cast<std::size_t>(e & kPosMask);
            if (pos < cs) continue;
            const std::size_t np = pos < ce ? cs : moved(1, pos, d);
            e = (e & ~kPosMask) | np;
        }
        return;
    }
    for (std::uint64_t& e : sc.heap) {
        const auto pos = static_cast<std::size_t>(e & kPosMask);
        if (pos < occ[0] + sc.head[0]) continue;
        const auto c = static_cast<std::size_t>(
            std::upper_bound(sc.changedEnd.begin(), sc.changedEnd.end(), pos) -
            sc.changedEnd.begin());
        const std::size_t np = c < m && occ[c] + sc.head[c] <= pos
                                   ? moved(c, occ[c], d) + sc.head[c]
                                   : moved(c, pos, d);
        e = (e & ~kPosMask) | np;
    }
}

// One occurrence, the usual case: only its changed middle is put in place.
void Applier::replaceOne(const Pair& p, std::string& line, Scratch& sc) const {
    const std::size_t R = p.rlen;
    const std::size_t cs = sc.occ[0] + sc.head[0], oldEnd = sc.changedEnd[0];
    const std::size_t mid = R - sc.tail[0] - sc.head[0];
    line.replace(cs, oldEnd - cs, replOf(p).substr(sc.head[0], mid));
    sc.folded.replace(cs, oldEnd - cs, replFoldedOf(p).substr(sc.head[0], mid));
    // Reaches behind the change move with their positions; those inside it are walked anew
    // (lookIntoChanges).
    auto& reach = sc.reach;
    if (cs + mid > oldEnd)
        reach.insert(reach.begin() + static_cast<std::ptrdiff_t>(oldEnd), cs + mid - oldEnd,
                     std::uint16_t{0});
    else
        reach.erase(reach.begin() + static_cast<std::ptrdiff_t>(cs + mid),
                    reach.begin() + static_cast<std::ptrdiff_t>(oldEnd));
}

// Several occurrences: the new line and its folded form are put together anew.
void Applier::replaceAll(const Pair& p, std::string& line, std::ptrdiff_t d, Scratch& sc) const {
    const std::string_view pr = replOf(p), prFolded = replFoldedOf(p);
    const std::size_t L = p.len;
    std::string &out = sc.out, &outFolded = sc.outFolded;
    out.clear();
    outFolded.clear();
    std::size_t lastOld = 0;
    for (std::size_t o : sc.occ) {
        out.append(line, lastOld, o - lastOld);
        outFolded.append(sc.folded, lastOld, o - lastOld);
        out.append(pr);
        outFolded.append(prFolded);
        lastOld = o + L;
    }
    out.append(line, lastOld, std::string::npos);
    outFolded.append(sc.folded, lastOld, std::string::npos);
    // Reaches stay with their positions, except inside the changes, which are walked anew.
    auto &reach = sc.reach, &outReach = sc.outReach;
    outReach.resize(out.size());
    std::size_t from = 0, to = 0;
    for (std::size_t j = 0; j < sc.occ.size(); ++j) {
        const std::size_t cs = sc.occ[j] + sc.head[j];
        std::copy(reach.begin() + static_cast<std::ptrdiff_t>(from),
                  reach.begin() + static_cast<std::ptrdiff_t>(cs),
                  outReach.begin() + static_cast<std::ptrdiff_t>(to));
        from = sc.changedEnd[j];
        to = moved(j + 1, from, d);
    }
    std::copy(reach.begin() + static_cast<std::ptrdiff_t>(from), reach.end(),
              outReach.begin() + static_cast<std::ptrdiff_t>(to));
    line.swap(out);
    sc.folded.swap(outFolded);
    reach.swap(outReach);
}

// New occurrences of the pairs from `next` on must reach into a change (or across the seam
// a removal left): walk from every position close enough before it, and from inside it.
void Applier::lookIntoChanges(const Pair& p, const std::string& line, std::ptrdiff_t d,
                              std::uint32_t next, Scratch& sc) const {
    const std::size_t L = p.len, R = p.rlen, n = line.size();
    const std::string& folded = sc.folded;
    auto& reach = sc.reach;
    std::size_t walked = 0;  // positions below this one were walked for this pair
    for (std::size_t j = 0; j < sc.occ.size(); ++j) {
        const std::size_t at = moved(j, sc.occ[j], d);
        const std::size_t cs = at + sc.head[j], ce = at + R - sc.tail[j];
        if (cs == ce && sc.head[j] + sc.tail[j] == L) continue;  // the text is unchanged
        // A new occurrence would hold a byte of the new text [cs, ce): none can when no find
        // text holds any of them. (Positions there then start nothing either.)
        if (ce > cs) {
            bool any = false;
            for (std::size_t i = cs; i < ce && !any; ++i)
                any = testBit(m_keyBytes, static_cast<unsigned char>(folded[i]));
            if (!any) {
                std::fill(reach.begin() + static_cast<std::ptrdiff_t>(cs),
                          reach.begin() + static_cast<std::ptrdiff_t>(ce), std::uint16_t{1});
                continue;
            }
        }
        std::size_t s = cs >= m_maxLen ? cs - (m_maxLen - 1) : 0;
        s = std::max(s, walked);
        if (m_trie.empty()) {
            // Only whole words: they start at spaces, and of those before the change only
            // the last one can read into it.
            std::size_t b = cs;
            while (b > s && folded[b - 1] != ' ') --b;
            if (b > s && (b - 1 + reach[b - 1] >= cs || reach[b - 1] == kUnknownReach))
                reach[b - 1] = probe(line, folded, b - 1, cs, next, sc.heap);
            for (s = std::max(s, cs); s < ce && s < n; ++s)
                if (folded[s] == ' ') reach[s] = probe(line, folded, s, cs, next, sc.heap);
            walked = std::max(walked, s);
            continue;
        }
        for (; s < ce && s < n; ++s)
            if (s >= cs || s + reach[s] >= cs || reach[s] == kUnknownReach)
                reach[s] = probe(line, folded, s, cs, next, sc.heap);
        walked = std::max(walked, s);
    }
}

// Whole-word find texts only (the trie is empty), the usual dictionary: as long as every
// change puts in only bytes that no find text holds (a stress mark, say) and takes nothing
// away without putting something in, or is a quiet pair's (m_quiet), no change can make a
// new occurrence, and every
// occurrence found at first still stands where it was found unless a change lies inside it
// (or text was put in inside it). So the changes are only noted, against the line as it came,
// and made in one pass at the end. Returns true when that carried the line to its end (or
// to a pair that would grow it too far: `stop`); false when pair `next` needs the full form,
// the line then standing as it did before that pair.
bool Applier::applyNoted(std::string& line, std::size_t limit, std::uint32_t& next,
                         std::optional<GrowthStop>& stop, Scratch& sc) const {
    const std::size_t n = line.size();
    const std::vector<std::uint64_t>& found = sc.heap;  // sorted: pair by pair, left to right
    auto& mark = sc.mark;
    auto& edits = sc.edits;
    auto& changes = sc.changes;
    edits.clear();
    if (found.empty()) return true;
    mark.assign(n + 1 + 8, 0);  // (anyMarked reads eight at a time)
    std::size_t size = n;       // of the line with the changes made
    bool noted = true;
    for (std::size_t i = 0; i < found.size();) {
        const auto k = static_cast<std::uint32_t>(found[i] >> 32);
        std::size_t end = i + 1;
        while (end < found.size() && (found[end] >> 32) == k) ++end;
        const Pair& p = m_pairs[k];
        const std::size_t L = p.len, R = p.rlen;
        const std::string_view pr = replOf(p), prFolded = replFoldedOf(p);
        const bool quiet = m_quiet[k];
        // Replace-all takes them left to right without overlap. One that a change reaches
        // into must be checked against the changed line: the full form does that. What
        // really changes in each: old [cs, ce) becomes the replacement's [head, newEnd).
        changes.clear();
        std::size_t lastEnd = 0;
        for (; i < end && noted; ++i) {
            const auto pos = static_cast<std::size_t>(found[i] & kPosMask);
            if (pos < lastEnd) continue;
            const bool hit = (mark[pos] & kReplaced) || anyMarked(mark.data() + pos + 1, L - 1);
            if (hit) {
                noted = false;
                break;
            }
            lastEnd = pos + L;
            const char* old = line.data() + pos;
            const std::size_t most = std::min(L, R);
            std::size_t head = 0, tail = 0;
            while (head < most && old[head] == pr[head]) ++head;
            while (tail < most - head && old[L - 1 - tail] == pr[R - 1 - tail]) ++tail;
            const std::size_t cs = pos + head, ce = pos + L - tail, newEnd = R - tail;
            // Two insertions at one place: which comes first is the full form's to tell.
            if (ce == cs && (mark[cs] & kInsertedBefore)) noted = false;
            if (!quiet) {
                if (newEnd == head) noted = noted && ce == cs;  // unchanged, or a removal
                for (std::size_t q = head; q < newEnd && noted; ++q)
                    noted = !testBit(m_keyBytes, static_cast<unsigned char>(prFolded[q]));
            }
            changes.push_back({static_cast<std::uint32_t>(cs), static_cast<std::uint32_t>(ce),
                               static_cast<std::uint32_t>(newEnd - head), p.at + L + head});
        }
        if (!noted) {
            next = k;
            break;
        }
        i = end;
        const std::ptrdiff_t d = static_cast<std::ptrdiff_t>(R) - static_cast<std::ptrdiff_t>(L);
        const std::size_t grown = size + changes.size() * static_cast<std::size_t>(d);
        if (d > 0 && grown > limit) {
            stop = GrowthStop{p.source, size, grown, limit};
            break;
        }
        for (const Scratch::Edit& c : changes) {
            if (c.len == 0 && c.from == c.to) continue;  // unchanged
            if (c.from == c.to)
                mark[c.from] |= kInsertedBefore;
            else
                std::fill(mark.begin() + c.from, mark.begin() + c.to, kReplaced);
            // In order of place: an insertion before a replacement that starts at the same
            // byte (that one's occurrence started behind the inserted text); insertions at
            // one place are one pair's, in the order of its occurrences.
            std::size_t at = edits.size();
            edits.push_back(c);
            for (; at > 0 && (edits[at - 1].from > c.from ||
                              (edits[at - 1].from == c.from && edits[at - 1].to > c.to));
                 --at)
                edits[at] = edits[at - 1];
            edits[at] = c;
        }
        size = grown;
        next = k + 1;
    }
    if (!edits.empty()) {
        std::string& out = sc.out;
        out.resize(size);
        char* o = out.data();
        std::size_t last = 0;
        for (const Scratch::Edit& e : edits) {
            std::memcpy(o, line.data() + last, e.from - last);
            o += e.from - last;
            std::memcpy(o, m_text.data() + e.text, e.len);
            o += e.len;
            last = e.to;
        }
        std::memcpy(o, line.data() + last, n - last);
        line.swap(out);
    }
    return noted;
}

std::optional<GrowthStop> Applier::apply(std::string& line) const {
    if (m_pairs.empty() || line.empty()) return std::nullopt;
    const std::size_t limit = lineGrowthLimit(line.size());
    thread_local Scratch sc;
    foldLine(line, sc);
    std::uint32_t next = 0;  // pairs below this one are done
    if (m_trie.empty()) {
        findEverything(line, false, sc);
        std::optional<GrowthStop> stop;
        if (applyNoted(line, limit, next, stop, sc)) return stop;
        // The full form from pair `next` on, over the line as it now stands.
        foldLine(line, sc);
    }
    findEverything(line, true, sc);
    while (!sc.heap.empty()) {
        std::pop_heap(sc.heap.begin(), sc.heap.end(), std::greater<>());
        const std::uint64_t top = sc.heap.back();
        sc.heap.pop_back();
        const auto k = static_cast<std::uint32_t>(top >> 32);
        if (k < next) continue;
        next = k + 1;
        if (!takeOccurrences(k, static_cast<std::size_t>(top & kPosMask), line, sc)) continue;
        const Pair& p = m_pairs[k];
        const std::ptrdiff_t d =
            static_cast<std::ptrdiff_t>(p.rlen) - static_cast<std::ptrdiff_t>(p.len);
        const std::size_t grown = line.size() + sc.occ.size() * static_cast<std::size_t>(d);
        if (d > 0 && grown > limit) return GrowthStop{p.source, line.size(), grown, limit};
        measureChanges(p, line, sc);
        if (d != 0) moveKnownOccurrences(d, sc);
        if (sc.occ.size() == 1)
            replaceOne(p, line, sc);
        else
            replaceAll(p, line, d, sc);
        lookIntoChanges(p, line, d, next, sc);
    }
    return std::nullopt;
}

}  // namespace vocarta::dictionary
