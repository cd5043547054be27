/*
 * Builds the whole table in one constructor, in passes that depend on each other. The first groups
 * equal keys by probing the slots, the next sizes the records and fills the filter, then the
 * records are written, and last the slots are switched from group numbers to record offsets.
 * Lookups rely on that final form.
 */
#include "dictionary/word_table.h"

#include <algorithm>
#include <string_view>

namespace vocarta::dictionary {

WordTable::WordTable(const BigArray<Item>& items) {
    if (items.empty()) return;
    // At least twice as many slots as items leaves empty ones, so every probe ends. For 20 items
    // the size is 64 and the mask 63.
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
                // The + 1 keeps a used slot nonzero even when the tag and the group number are
                // both 0.
                m_slots[slot] = (h >> 32) << 32 | (g + 1u);
                groupOf[k] = g;
                break;
            }
            const auto g = static_cast<std::uint32_t>(v) - 1;
            // The tag spares most key comparisons; only the full key decides, as different keys
            // may share a tag.
            if ((v >> 32) == (h >> 32) && items[firstOf[g]].key == key) {
                groupOf[k] = g;
                break;
            }
        }
    }
    const std::size_t groups = firstOf.size();
    // At least 8 filter bits per group: 100 groups need 800 bits and get 16 words, or 1024 bits.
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
        // A 5-byte key with two values takes 2 + 6 + 2 = 10 words: values at 2 and 3, hints from
        // 4, key from 8.
        total += 2 + 3 * count[g] + (len + 3) / 4;
        m_maxKeyLen = std::max(m_maxKeyLen, len);
        m_lengths |= std::uint64_t{1} << std::min<std::size_t>(len, 63);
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
    // Slots stay where they are, since their place depends on the hash alone. If group 0 has the
    // 10-word record above, group 1 starts at offset 10 and its low half changes from 2 to 11.
    for (std::uint64_t& v : m_slots)
        if (v) v = (v >> 32) << 32 | (recordAt[static_cast<std::uint32_t>(v) - 1] + 1u);
}

}  // namespace vocarta::dictionary
