/*
 * Keeps five sorted entry lists beside two parallel arrays of find and replacement texts, and
 * fills both from one parsed batch. A load parses its input first, then queues each block's
 * entries unsorted and appends the pairs in order. The queue is sorted and merged in by the first
 * call that needs positions or texts, while counts and generation numbers are answered without it.
 * The search structure over the pairs is likewise built on first use, and loading or clearing
 * drops it so that it cannot outlive the pairs it was built from.
 */
#include "dictionary/dictionary.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "dictionary/applier.h"
#include "dictionary/collation.h"
#include "dictionary/loader.h"
#include "text/cp1251.h"

namespace vocarta::dictionary {

namespace {
// A static string lets at() return a reference for a position outside the list without pointing at
// a temporary.
const std::string& emptyText() {
    static const std::string e;
    return e;
}

// Sorting many entries: the weights of the first sixteen bytes as two numbers settle nearly
// every comparison (words of one stem share the first eight); only entries that agree there
// are compared in full.
void sortEntries(std::vector<std::string>& v) {
    if (v.size() < 2) return;
    struct Item {
        std::uint64_t head, next;
        std::uint32_t pos;
    };
    std::vector<Item> items(v.size());
    for (std::size_t k = 0; k < v.size(); ++k) {
        const std::string_view e = v[k];
        // The guard matters because substr(8) throws on an entry shorter than eight bytes; entries
        // of up to eight bytes get 0 as their second number.
        items[k] = {collationHead(e), e.size() > 8 ? collationHead(e.substr(8)) : 0,
                    static_cast<std::uint32_t>(k)};
    }
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.head != b.head) return a.head < b.head;
        if (a.next != b.next) return a.next < b.next;
        // Entries that collate equal may come out in either order: std::sort is not stable and pos
        // does not break the tie.
        return collateLess(v[a.pos], v[b.pos]);
    });
    std::vector<std::string> sorted(v.size());
    // The texts may be moved only now, since the comparison above reads them through pos while
    // sorting.
    for (std::size_t k = 0; k < items.size(); ++k) sorted[k] = std::move(v[items[k].pos]);
    v.swap(sorted);
}
}  // namespace

// ---- BlockList ----

namespace {
void mergeInto(std::vector<std::string>& entries, std::vector<std::string> sorted) {
    if (sorted.empty()) return;
    if (entries.empty()) {
        entries = std::move(sorted);
        return;
    }
    std::vector<std::string> merged;
    merged.reserve(entries.size() + sorted.size());
    // On a tie std::merge takes from the first range, so entries already in the list stay ahead of
    // equal new ones.
    std::merge(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()),
               std::make_move_iterator(sorted.begin()), std::make_move_iterator(sorted.end()),
               std::back_inserter(merged),
               [](const std::string& a, const std::string& b) { return collateLess(a, b); });
    entries.swap(merged);
}
}  // namespace

// Moves queued entries into the sorted list without changing what callers can count: 3 merged and
// 2 queued entries give count() 5 before and after. The generation stays put too, as mergeLater
// raised it when the batch arrived.
void BlockList::settle() const {
    if (m_pending.empty()) return;
    for (const PackedTexts& batch : m_pending) {
        std::vector<std::string> v;
        v.reserve(batch.size());
        for (std::size_t k = 0; k < batch.size(); ++k) v.emplace_back(batch[k]);
        sortEntries(v);
        mergeInto(m_entries, std::move(v));
    }
    m_pending.clear();
    m_pendingCount = 0;
}

const std::string& BlockList::at(std::size_t p) const {
    settle();
    return p < m_entries.size() ? m_entries[p] : emptyText();
}

std::size_t BlockList::insertSorted(std::string entry) {
    settle();
    // upper_bound places a new entry after its equals: adding another B to A, B, B, C returns
    // position 3.
    auto it = std::upper_bound(
        m_entries.begin(), m_entries.end(), entry,
        [](const std::string& a, const std::string& b) { return collateLess(a, b); });
    it = m_entries.insert(it, std::move(entry));
    ++m_generation;
    return static_cast<std::size_t>(it - m_entries.begin());
}

void BlockList::removeAt(std::size_t p) {
    settle();
    if (p >= m_entries.size()) return;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(p));
    ++m_generation;
}

void BlockList::replaceAt(std::size_t p, std::string e) {
    settle();
    if (p >= m_entries.size()) return;
    m_entries[p] = std::move(e);
    ++m_generation;
}

// Queued batches are dropped unsorted, as merging them first would be wasted work.
void BlockList::clear() {
    m_entries.clear();
    m_pending.clear();
    m_pendingCount = 0;
    ++m_generation;
}

void BlockList::mergeSorted(std::vector<std::string> sorted) {
    settle();
    ++m_generation;
    mergeInto(m_entries, std::move(sorted));
}

void BlockList::mergeLater(PackedTexts entries) {
    // Raised here rather than in settle(), because count() changes at once; an empty batch raises
    // it too, though nothing is queued.
    ++m_generation;
    if (entries.size() == 0) return;
    m_pendingCount += entries.size();
    m_pending.push_back(std::move(entries));
}

// ---- Dictionary ----

Dictionary::Dictionary() = default;
Dictionary::~Dictionary() = default;
// A copy shares a search structure that is already built; resetting it in one dictionary releases
// only that one's reference.
Dictionary::Dictionary(const Dictionary&) = default;
Dictionary& Dictionary::operator=(const Dictionary&) = default;
Dictionary::Dictionary(Dictionary&&) noexcept = default;
Dictionary& Dictionary::operator=(Dictionary&&) noexcept = default;

BlockList& Dictionary::block(int n) {
    if (n < kFirstBlock || n > kLastBlock) throw std::out_of_range("block number");
    return m_blocks[n - kFirstBlock];
}

const BlockList& Dictionary::block(int n) const {
    if (n < kFirstBlock || n > kLastBlock) throw std::out_of_range("block number");
    return m_blocks[n - kFirstBlock];
}

std::size_t Dictionary::totalEntries() const {
    std::size_t t = 0;
    for (const auto& b : m_blocks) t += b.count();
    return t;
}

// The counters are only ever incremented, so changes in different lists cannot cancel out in the
// sum.
std::uint64_t Dictionary::generation() const {
    std::uint64_t g = m_loads;
    for (const auto& b : m_blocks) g += b.generation();
    return g;
}

void Dictionary::resetApplier() {
    m_applier.reset();
}

// The version text and loadedPath are left as they were.
void Dictionary::clear() {
    for (auto& b : m_blocks) b.clear();
    m_find.clear();
    m_repl.clear();
    m_dicItem = 0;
    ++m_loads;
    resetApplier();
}

namespace {
// `find` and `repl` are the dictionary's own arrays, so without `merge` the clear() below empties
// them as well and the swap branch runs. The batch is used up. A batch without a version leaves
// the previous one standing, even when it replaces everything else.
void takeBatch(Dictionary& d, LoadBatch& batch, bool merge, std::vector<std::string>& find,
               std::vector<std::string>& repl) {
    if (!merge) d.clear();
    for (int n = kFirstBlock; n <= kLastBlock; ++n)
        d.block(n).mergeLater(std::move(batch.block(n)));
    if (find.empty() && repl.empty()) {
        find.swap(batch.find);
        repl.swap(batch.repl);
    } else {
        find.insert(find.end(), std::make_move_iterator(batch.find.begin()),
                    std::make_move_iterator(batch.find.end()));
        repl.insert(repl.end(), std::make_move_iterator(batch.repl.begin()),
                    std::make_move_iterator(batch.repl.end()));
    }
    if (batch.version) d.version = *batch.version;
}
}  // namespace

void Dictionary::load(const std::string& path, bool merge) {
    LoadBatch batch = readDictionaryFile(path);  // throws before anything changes
    takeBatch(*this, batch, merge, m_find, m_repl);
    // Counts all pairs in memory, not just the new ones: 20 pairs merged into 100 give 120.
    m_dicItem = static_cast<int>(m_find.size());
    loadedPath = path;
    ++m_loads;
    // Needed for a merging load, which never passes through clear() and would otherwise keep a
    // structure lacking the new pairs.
    resetApplier();
}

void Dictionary::loadLines(const std::vector<std::string>& lines, bool merge,
                           const std::string& sourcePath) {
    LoadBatch batch = classifyLines(lines);
    takeBatch(*this, batch, merge, m_find, m_repl);
    m_dicItem = static_cast<int>(m_find.size());
    loadedPath = sourcePath;
    ++m_loads;
    resetApplier();
}

std::optional<GrowthStop> Dictionary::applyDictionary(std::string& line) const {
    if (m_dicItem <= 0) return std::nullopt;
    if (!m_applier)
        m_applier =
            std::make_shared<const Applier>(m_find, m_repl, static_cast<std::size_t>(m_dicItem));
    return m_applier->apply(line);
}

// Looks the pair up by position, so it has to be called before another load changes the pairs.
std::string Dictionary::growthMessage(const GrowthStop& stop) const {
    auto shown = [](std::string_view cp1251) {
        constexpr std::size_t kMost = 60;
        // Cutting at 60 bytes cannot split a character, as cp1251 uses one byte for each; a
        // 75-byte text shows its first 60 and an ellipsis.
        std::string s(cp1251.substr(0, kMost));
        // Control characters such as tabs and line breaks become "?" to keep the message on one
        // line.
        for (char& c : s)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
        return text::cp1251ToUtf8(s) + (cp1251.size() > kMost ? "…" : "");
    };
    const std::string find = stop.pair < m_find.size() ? m_find[stop.pair] : std::string();
    const std::string repl = stop.pair < m_repl.size() ? m_repl[stop.pair] : std::string();
    return "Правило словаря №" + std::to_string(stop.pair + 1) + " «" + shown(find) + "=" +
           shown(repl) + "» удлинило бы строку с " + std::to_string(stop.length) + " до " +
           std::to_string(stop.wouldBe) + " знаков (можно не больше " + std::to_string(stop.limit) +
           "): строка оставлена без него и без следующих правил.";
}

}  // namespace vocarta::dictionary
