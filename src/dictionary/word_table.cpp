#include "dictionary/word_table.h"

#include <algorithm>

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

WordTable::WordTable(std::vector<Item> items) {
    if (items.empty()) return;
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.key < b.key; });
    std::size_t groups = 0;
    for (std::size_t k = 0; k < items.size(); ++k)
        groups += k == 0 || items[k].key != items[k - 1].key;
    std::size_t size = 16;
    while (size < groups * 2) size *= 2;
    m_slots.assign(size, 0);
    m_mask = size - 1;
    std::size_t filterWords = 1;
    while (filterWords * 64 < groups * 8) filterWords *= 2;
    m_filter.assign(filterWords, 0);
    m_filterMask = filterWords - 1;
    for (std::size_t k = 0; k < items.size();) {
        const std::string_view key = items[k].key;
        std::size_t e = k + 1;
        while (e < items.size() && items[e].key == key) ++e;
        const auto rec = static_cast<std::uint32_t>(m_records.size());
        m_records.push_back(static_cast<std::uint32_t>(key.size()));
        m_records.push_back(static_cast<std::uint32_t>(e - k));
        for (std::size_t j = k; j < e; ++j) m_records.push_back(items[j].value);
        for (std::size_t j = k; j < e; ++j) {
            m_records.push_back(static_cast<std::uint32_t>(items[j].hint));
            m_records.push_back(static_cast<std::uint32_t>(items[j].hint >> 32));
        }
        const std::size_t at = m_records.size();
        m_records.resize(at + (key.size() + 3) / 4, 0);
        std::memcpy(m_records.data() + at, key.data(), key.size());
        const std::uint64_t h = hash(key.data(), key.size());
        std::size_t slot = h & m_mask;
        while (m_slots[slot]) slot = (slot + 1) & m_mask;
        m_slots[slot] = (h >> 32) << 32 | (rec + 1u);
        m_filter[(h >> 32) & m_filterMask] |= filterBits(h);
        m_maxKeyLen = std::max(m_maxKeyLen, key.size());
        k = e;
    }
}

}  // namespace vocarta::dictionary
