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
const std::string& emptyText() {
    static const std::string e;
    return e;
}

// Sorting many entries: compare precomputed keys, then the bytes.
void sortEntries(std::vector<std::string>& v) {
    if (v.size() < 2) return;
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(v.size());
    for (auto& s : v) {
        std::string k = collationKey(s);
        keyed.emplace_back(std::move(k), std::move(s));
    }
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::move(keyed[i].second);
}
}  // namespace

// ---- BlockList ----

const std::string& BlockList::at(std::size_t p) const {
    return p < m_entries.size() ? m_entries[p] : emptyText();
}

std::size_t BlockList::insertSorted(std::string entry) {
    auto it = std::upper_bound(
        m_entries.begin(), m_entries.end(), entry,
        [](const std::string& a, const std::string& b) { return collateLess(a, b); });
    it = m_entries.insert(it, std::move(entry));
    ++m_generation;
    return static_cast<std::size_t>(it - m_entries.begin());
}

void BlockList::removeAt(std::size_t p) {
    if (p >= m_entries.size()) return;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(p));
    ++m_generation;
}

void BlockList::replaceAt(std::size_t p, std::string e) {
    if (p >= m_entries.size()) return;
    m_entries[p] = std::move(e);
    ++m_generation;
}

void BlockList::clear() {
    m_entries.clear();
    ++m_generation;
}

void BlockList::mergeSorted(std::vector<std::string> sorted) {
    ++m_generation;
    if (sorted.empty()) return;
    if (m_entries.empty()) {
        m_entries = std::move(sorted);
        return;
    }
    std::vector<std::string> merged;
    merged.reserve(m_entries.size() + sorted.size());
    std::merge(std::make_move_iterator(m_entries.begin()), std::make_move_iterator(m_entries.end()),
               std::make_move_iterator(sorted.begin()), std::make_move_iterator(sorted.end()),
               std::back_inserter(merged),
               [](const std::string& a, const std::string& b) { return collateLess(a, b); });
    m_entries.swap(merged);
}

// ---- Dictionary ----

Dictionary::Dictionary() = default;
Dictionary::~Dictionary() = default;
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

std::uint64_t Dictionary::generation() const {
    std::uint64_t g = m_loads;
    for (const auto& b : m_blocks) g += b.generation();
    return g;
}

void Dictionary::resetApplier() {
    m_applier.reset();
}

void Dictionary::clear() {
    for (auto& b : m_blocks) b.clear();
    m_find.clear();
    m_repl.clear();
    m_dicItem = 0;
    ++m_loads;
    resetApplier();
}

namespace {
void takeBatch(Dictionary& d, LoadBatch& batch, bool merge, std::vector<std::string>& find,
               std::vector<std::string>& repl) {
    if (!merge) d.clear();
    for (int n = kFirstBlock; n <= kLastBlock; ++n) {
        auto& entries = batch.block(n);
        sortEntries(entries);
        d.block(n).mergeSorted(std::move(entries));
    }
    find.insert(find.end(), std::make_move_iterator(batch.find.begin()),
                std::make_move_iterator(batch.find.end()));
    repl.insert(repl.end(), std::make_move_iterator(batch.repl.begin()),
                std::make_move_iterator(batch.repl.end()));
    if (batch.version) d.version = *batch.version;
}
}  // namespace

void Dictionary::load(const std::string& path, bool merge) {
    LoadBatch batch = readDictionaryFile(path);  // throws before anything changes
    takeBatch(*this, batch, merge, m_find, m_repl);
    m_dicItem = static_cast<int>(m_find.size());
    digalo = path;
    ++m_loads;
    resetApplier();
}

void Dictionary::loadLines(const std::vector<std::string>& lines, bool merge,
                           const std::string& sourcePath) {
    LoadBatch batch = classifyLines(lines);
    takeBatch(*this, batch, merge, m_find, m_repl);
    m_dicItem = static_cast<int>(m_find.size());
    digalo = sourcePath;
    ++m_loads;
    resetApplier();
}

std::optional<GrowthStop> Dictionary::obrabotka_slovarem(std::string& stroka) const {
    if (m_dicItem <= 0) return std::nullopt;
    if (!m_applier)
        m_applier =
            std::make_shared<const Applier>(m_find, m_repl, static_cast<std::size_t>(m_dicItem));
    return m_applier->apply(stroka);
}

std::string Dictionary::growthMessage(const GrowthStop& stop) const {
    auto shown = [](std::string_view cp1251) {
        constexpr std::size_t kMost = 60;
        std::string s(cp1251.substr(0, kMost));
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
