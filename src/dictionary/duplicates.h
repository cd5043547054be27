#pragma once
// The two clean-up tools of the dictionary editor: duplicate removal and the conflict search.
// Both work on the five block lists in memory, never on a file.
//
// Usage:
//   DuplicateRemoval r = removeDuplicates(dict, [&](int examined) { /* repaint */ });
//   button.setText(r.caption());            // "Удалено N повторов"
//   if (auto c = findConflict(dict)) editor.showNeighbourhood(c->block, c->position);
//
// Entry texts are cp1251. The find text of an entry is everything before its first "=";
// an entry without "=" has no find text.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dictionary/dictionary.h"

namespace vocarta::dictionary {

// The find text of an entry, or nullopt when it has no "=".
std::optional<std::string_view> findTextOf(std::string_view entry);
// The replacement text (after the first "="), or nullopt when the entry has no "=".
std::optional<std::string_view> replacementTextOf(std::string_view entry);

struct DuplicateRemoval {
    int repeats = 0;        // repeats deleted (short entries are deleted uncounted)
    int examined = 0;       // entries the five blocks had before the run; not dicItem
    std::size_t total = 0;  // entries left in the five blocks
    // Entries deleted per block (index = block number), repeats and short ones together.
    std::array<int, kLastBlock + 1> deleted{};
    // "Удалено " + repeats + " повторов", UTF-8, the caption of the button.
    std::string caption() const;
};

// Walks every block from its last entry to its first: an entry equal to the one after it is
// deleted and counted; then the entry standing at that position is deleted, uncounted, when it
// is shorter than 3 characters. `progress` gets the examined count as it grows (may be empty).
DuplicateRemoval removeDuplicates(Dictionary& dict,
                                  const std::function<void(int examined)>& progress = {});

struct Conflict {
    int block = 0;             // 2..6
    std::size_t position = 0;  // the pair stands at position and position + 1
};

// The first block (2 to 6) holding two neighbouring entries with the same find text (case
// distinct, at least 3 characters), and in it the pair nearest the end of the list.
std::optional<Conflict> findConflict(const Dictionary& dict);

}  // namespace vocarta::dictionary
