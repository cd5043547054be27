#pragma once
// A hash table of short keys (whole words, say), each with a list of values, for lookups of
// most words of a book, of which nearly all are in no key.
//
// An open-addressing table of (hash tag, record offset); a record is [key length, value
// count, values..., a hint per value as low and high words..., key bytes four to a word].
// The hint is the caller's (where the value's data lies, to fetch it early). A filter in
// front, small enough to stay in the cache, turns most absent words away before the table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "dictionary/big_array.h"

namespace vocarta::dictionary {

class WordTable {
  public:
    struct Item {
        std::string_view key;
        std::uint32_t value;
        std::uint64_t hint;
    };
    WordTable() = default;
    // Items with equal keys keep their order in the key's record.
    explicit WordTable(const BigArray<Item>& items);

    bool empty() const { return m_maxKeyLen == 0; }
    std::size_t maxKeyLen() const { return m_maxKeyLen; }

    static std::uint64_t hash(const char* p, std::size_t len);  // (below: every word takes it)

    // False: no key is `len` bytes long (many words of a book are one letter or one mark).
    bool mayHoldLength(std::size_t len) const {
        return (m_lengths >> std::min<std::size_t>(len, 63)) & 1u;
    }
    // False: no key has this hash. True: perhaps one has.
    bool mayHold(std::uint64_t h) const {
        const std::uint64_t b = filterBits(h);
        return (m_filter[(h >> 32) & m_filterMask] & b) == b;
    }
    void prefetchSlot(std::uint64_t h) const { __builtin_prefetch(&m_slots[h & m_mask]); }

    // The record of the key, or nullptr.
    const std::uint32_t* find(const char* key, std::size_t len, std::uint64_t h) const {
        const std::uint64_t tag = h >> 32;
        for (std::size_t slot = h & m_mask;; slot = (slot + 1) & m_mask) {
            const std::uint64_t v = m_slots[slot];
            if (v == 0) return nullptr;
            if ((v >> 32) != tag) continue;
            const std::uint32_t* r = m_records.data() + ((v & 0xFFFFFFFFu) - 1);
            if (r[0] == len && std::memcmp(keyOf(r), key, len) == 0) return r;
        }
    }
    // The first record whose tag matches (0 for none), as 1 + its offset: the half of a
    // lookup that waits for memory, so that the lookups of many words can overlap. Confirm
    // with `holds`; a record that does not hold the key leaves it to find().
    std::uint32_t firstTagged(std::uint64_t h) const {
        const std::uint64_t tag = h >> 32;
        for (std::size_t slot = h & m_mask;; slot = (slot + 1) & m_mask) {
            const std::uint64_t v = m_slots[slot];
            if (v == 0) return 0;
            if ((v >> 32) == tag) return static_cast<std::uint32_t>(v);
        }
    }
    const std::uint32_t* record(std::uint32_t tagged) const {
        return m_records.data() + (tagged - 1);
    }
    void prefetchRecord(std::uint32_t tagged) const { __builtin_prefetch(record(tagged)); }
    static bool holds(const std::uint32_t* r, const char* key, std::size_t len) {
        return r[0] == len && std::memcmp(keyOf(r), key, len) == 0;
    }

    // A record's parts.
    static std::uint32_t keyLength(const std::uint32_t* r) { return r[0]; }
    static std::uint32_t valueCount(const std::uint32_t* r) { return r[1]; }
    static const std::uint32_t* valuesOf(const std::uint32_t* r) { return r + 2; }
    static std::uint64_t hintOf(const std::uint32_t* r, std::uint32_t k) {
        const std::uint32_t* at = r + 2 + r[1] + 2 * k;
        return at[0] | std::uint64_t{at[1]} << 32;
    }

  private:
    static const void* keyOf(const std::uint32_t* r) { return r + 2 + 3 * r[1]; }
    static std::uint64_t filterBits(std::uint64_t h) {
        return std::uint64_t{1} << ((h >> 52) & 63) | std::uint64_t{1} << (h >> 58);
    }

    BigArray<std::uint64_t> m_slots{0};  // tag << 32 | record offset + 1, 0 = empty
    BigArray<std::uint32_t> m_records;
    std::size_t m_mask = 0;
    // Bit pair filterBits(h) of word (h >> 32) & m_filterMask.
    std::vector<std::uint64_t> m_filter{~std::uint64_t{0}};
    std::size_t m_filterMask = 0;
    std::size_t m_maxKeyLen = 0;
    std::uint64_t m_lengths = 0;  // bit len: some key is len bytes long (63: or longer)
};

// Whole loads only, the last one overlapping the one before: words are short, and a tail
// put together byte by byte costs more than the rest of the hash.
inline std::uint64_t WordTable::hash(const char* p, std::size_t len) {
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

}  // namespace vocarta::dictionary
