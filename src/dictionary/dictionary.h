#pragma once
// The pronunciation dictionary in memory: five sorted block lists (blocks 2..6, shown as
// glitchesList..rulesList), the working pairs in load order (List7 find texts, List8 replacement
// texts) with their count dicItem, and the version text.
//
// Entry texts, find and replacement texts and the version are cp1251 bytes; paths are UTF-8.
// The working pairs change only through load(); the editor works on the block lists, and
// its changes reach the conversion when the dictionary is saved and loaded again.
//
// Lists hold any number of entries: the old 32767-entry limit belonged to the list control.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vocarta::dictionary {

class Applier;

// How long the dictionary may make a line of `length` bytes: a fixed multiple of its length
// with some room for short lines, and never more than an absolute cap (a line longer than
// that to begin with may not grow at all).
inline constexpr std::size_t kLineGrowthFactor = 16, kLineGrowthRoom = 4096,
                             kMaxLineBytes = std::size_t{8} << 20;
inline std::size_t lineGrowthLimit(std::size_t length) {
    const std::size_t grown = length * kLineGrowthFactor + kLineGrowthRoom;
    return std::max(length, std::min(grown, kMaxLineBytes));
}

// A pair that would have grown a line past lineGrowthLimit: the line was left as it stood
// before it.
struct GrowthStop {
    std::size_t pair = 0;     // position in the working pairs (0-based, load order)
    std::size_t length = 0;   // the line's length before the pair
    std::size_t wouldBe = 0;  // its length had the pair been applied
    std::size_t limit = 0;    // the bound: lineGrowthLimit of the line as it came
};

// Many short texts in one buffer: the entries of a load, held without one allocation each.
struct PackedTexts {
    std::string bytes;
    std::vector<std::uint32_t> ends;  // text k is bytes[ends[k - 1] .. ends[k]) (0 for k = 0)
    void push(std::string_view t) {
        bytes += t;
        ends.push_back(static_cast<std::uint32_t>(bytes.size()));
    }
    std::size_t size() const { return ends.size(); }
    std::string_view operator[](std::size_t k) const {
        const std::uint32_t b = k ? ends[k - 1] : 0;
        return std::string_view(bytes).substr(b, ends[k] - b);
    }
};

// One block list, always kept in collation order (collation.h) by insertSorted; replaceAt
// edits in place without re-sorting, as the editor's write-back does.
//
// A load's entries are sorted and merged in only when the list is first looked at: a
// conversion never looks at the blocks, and a large dictionary loads much faster so. Like the
// working pairs' search structure, that first look must not race with another call.
class BlockList {
  public:
    std::size_t count() const { return m_entries.size() + m_pendingCount; }
    // Empty string when p is outside the list.
    const std::string& at(std::size_t p) const;
    // Inserts at the sorted place; returns the position it now stands at.
    std::size_t insertSorted(std::string entry);
    void removeAt(std::size_t p);                  // outside: nothing
    void replaceAt(std::size_t p, std::string e);  // in place, no re-sort; outside: nothing
    void clear();
    const std::vector<std::string>& entries() const {
        settle();
        return m_entries;
    }

    // Merges entries already in collation order into the list in one pass.
    void mergeSorted(std::vector<std::string> sorted);
    // Merges the entries of a load (in file order) into the list, as mergeSorted would after
    // sorting them, when the list is first looked at.
    void mergeLater(PackedTexts entries);
    // Bumped by every change of the list.
    std::uint64_t generation() const { return m_generation; }

  private:
    void settle() const;
    mutable std::vector<std::string> m_entries;
    mutable std::vector<PackedTexts> m_pending;  // loads not merged in yet, oldest first
    mutable std::size_t m_pendingCount = 0;
    std::uint64_t m_generation = 0;
};

inline constexpr int kFirstBlock = 2, kLastBlock = 6;  // 2 glitches .. 6 general rules
inline constexpr int kGlitchBlock = 2, kCombinationBlock = 3, kNamesBlock = 4, kMainBlock = 5,
                     kRulesBlock = 6;

class Dictionary {
  public:
    Dictionary();
    ~Dictionary();
    Dictionary(const Dictionary&);
    Dictionary& operator=(const Dictionary&);
    Dictionary(Dictionary&&) noexcept;
    Dictionary& operator=(Dictionary&&) noexcept;

    // n = 2..6; any other n throws std::out_of_range.
    BlockList& block(int n);
    const BlockList& block(int n) const;

    const std::vector<std::string>& findTexts() const { return m_find; }         // List7
    const std::vector<std::string>& replacementTexts() const { return m_repl; }  // List8
    // Working pairs of the loads (never the examined count of duplicate removal).
    int dicItem() const { return m_dicItem; }

    std::string version = " ";  // versionBox, cp1251; a header line of a loaded file sets it
    std::string loadedPath;     // full path of the file last loaded (UTF-8)

    // Loads a dictionary file (either dialect); with `merge` the file joins what is in memory,
    // otherwise it replaces it. The whole file is read before memory is touched: a file that
    // cannot be opened or read throws vocarta::Error and leaves the dictionary unchanged.
    void load(const std::string& path, bool merge);
    // The same from lines already in memory (cp1251, without line ends). Never throws on
    // content; `sourcePath` becomes loadedPath.
    void loadLines(const std::vector<std::string>& lines, bool merge,
                   const std::string& sourcePath = std::string());

    // Writes "Vocarta_" + version + ".dic" in `folder` (own format, atomically) and appends
    // the trailer to the additions log "new.dic" there. Returns the path written. Throws
    // vocarta::Error, writing nothing, for a version unfit for a file name or an unwritable
    // folder. Changes nothing in memory.
    std::string save(const std::string& folder) const;
    // The path save() would write, or vocarta::Error when the version cannot name a file.
    std::string savePath(const std::string& folder) const;

    // Applies every working pair, in load order, to the prepared line (fast exact form, see
    // applier.h). The first call after a load builds the search structure; from then on
    // const calls need no locking, but the first one must not race with another call.
    // A pair that would grow the line past its bound (lineGrowthLimit) leaves the line as it stood
    // before that pair and is returned, for the caller to show (growthMessage).
    std::optional<GrowthStop> applyDictionary(std::string& line) const;
    // The warning for a pair returned by applyDictionary (UTF-8).
    std::string growthMessage(const GrowthStop& stop) const;

    std::size_t totalEntries() const;  // sum of the five block counts
    // Changes whenever a block list changes (load, insert, remove, replace), so the editor
    // and the window can tell that positions may have moved.
    std::uint64_t generation() const;

    // Empties everything a load without merging empties (blocks, pairs, dicItem).
    void clear();

  private:
    void resetApplier();
    BlockList m_blocks[kLastBlock - kFirstBlock + 1];
    std::vector<std::string> m_find, m_repl;
    int m_dicItem = 0;
    std::uint64_t m_loads = 0;
    mutable std::shared_ptr<const Applier> m_applier;  // built on first application
};

// File names of the own format and of the additions log.
inline constexpr std::string_view kAdditionsLogName = "new.dic";

}  // namespace vocarta::dictionary
