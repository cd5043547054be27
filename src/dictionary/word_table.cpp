#include "dictionary/word_table.h"

#include <algorithm>
#include <string_view>

namespace vocarta::dictionary {

// Whole loads only, the last one overlapping the one before: words are short, and a tail
// put together byte by byte costs more than the rest of the hash.
std::uint64_t WordTable::hash(const char* p, std::size_t len) {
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

WordTable::WordTable(const BigArray<Item>& items) {
    if (items.empty()) return;
    std::size_t size = 16;
    while (size < items.size() * 2) size *= 2;
    m_slots.assign(size, 0);
    m_mask = size - 1;
    // Equal keys form one group, found through the table itself: a slot holds the group
    // number + 1 until the records are laid out.
    BigArray<std::uint32_t> groupOf(items.size()), firstOf;
    BigArray<std::uint64_t> hashOf;
    firstOf.reserve(items.size());
    hashOf.reserve(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::string_view key = items[k].key;
        const std::uint64_t h = hash(key.data(), key.size());
        std::size_t slot = h & m_mask;
        for (;; slot = (slot + 1) & m_mask) {
            const std::uint64_t v = m_slots[slot];
            if (v == 0) {
                const auto g = static_cast<std::uint32_t>(firstOf.size());
                firstOf.push_back(static_cast<std::uint32_t>(k));
                hashOf.push_back(h);
                m_slots[slot] = (h >> 32) << 32 | (g + 1u);
                groupOf[k] = g;
                break;
            }
            const auto g = static_cast<std::uint32_t>(v) - 1;
            if ((v >> 32) == (h >> 32) && items[firstOf[g]].key == key) {
                groupOf[k] = g;
                break;
            }
        }
    }
    const std::size_t groups = firstOf.size();
    std::size_t filterWords = 1;
    while (filterWords * 64 < groups * 8) filterWords *= 2;
    m_filter.assign(filterWords, 0);
    m_filterMask = filterWords - 1;

    // Records in group order; a group's values in the order given.
    BigArray<std::uint32_t> count(groups, 0), recordAt(groups), filled(groups, 0);
    for (std::uint32_t g : groupOf) ++count[g];
    std::size_t total = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        recordAt[g] = static_cast<std::uint32_t>(total);
        const std::size_t len = items[firstOf[g]].key.size();
        total += 2 + 3 * count[g] + (len + 3) / 4;
        m_maxKeyLen = std::max(m_maxKeyLen, len);
        m_filter[(hashOf[g] >> 32) & m_filterMask] |= filterBits(hashOf[g]);
    }
    m_records.assign(total, 0);
    for (std::size_t g = 0; g < groups; ++g) {
        std::uint32_t* r = m_records.data() + recordAt[g];
        const std::string_view key = items[firstOf[g]].key;
        r[0] = static_cast<std::uint32_t>(key.size());
        r[1] = count[g];
        std::memcpy(r + 2 + 3 * count[g], key.data(), key.size());
    }
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::uint32_t g = groupOf[k];
        std::uint32_t* r = m_records.data() + recordAt[g];
        const std::uint32_t j = filled[g]++;
        r[2 + j] = items[k].value;
        r[2 + count[g] + 2 * j] = static_cast<std::uint32_t>(items[k].hint);
        r[2 + count[g] + 2 * j + 1] = static_cast<std::uint32_t>(items[k].hint >> 32);
    }
    for (std::uint64_t& v : m_slots)
        if (v) v = (v >> 32) << 32 | (recordAt[static_cast<std::uint32_t>(v) - 1] + 1u);
}

}  // namespace vocarta::dictionary
