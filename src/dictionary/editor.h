#pragma once
// The dictionary editor: nine edit rows around a current position `i` of a current block
// `shownBlock`, adding rules to the five blocks, writing the rows back, speaking a row.
//
// Usage (the "Словарь" tab is a thin face over this):
//   Editor ed(dict);
//   ed.showNeighbourhood(5, p);                  // a click in mainList
//   ed.setRow(4, edited);                        // the user edits editRow5
//   WriteBack wb = ed.writeBack();               // then removal + conflict search
//   if (!wb.written) status(wb.message);
//   AddResult a = ed.addRule(5, word, pron, folder);   // appends to folder/new.dic
//   if (auto t = Editor::spokenText(ed.row(0))) engine.speak(*t);
//
// Rows are numbered top to bottom 0..8 (editRow1, editRow2 .. editRow9); row k shows the entry at
// i + 4 - k. Texts are cp1251; messages are UTF-8.
//
// A neighbourhood is shown from the moment the rows are filled (click, add, conflict found)
// until they are emptied, a load, or the current block loses entries (duplicate removal, an
// overlap answer): positions may then have moved, and the write-back changes nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dictionary/dictionary.h"
#include "dictionary/duplicates.h"

namespace vocarta::dictionary {

inline constexpr int kRowCount = 9;

struct AddResult {
    std::size_t position = 0;  // where the new entry now stands
    std::string entry;         // the entry text added (cp1251)
    std::string logLine;       // the line meant for the additions log (cp1251)
    std::string logError;      // UTF-8; empty when the log line was written
};

struct WriteBack {
    bool written = false;  // false: no neighbourhood was shown, nothing changed
    std::string message;   // UTF-8 for the status box when nothing was written
    DuplicateRemoval removal;
    std::optional<Conflict> conflict;
};

// The log line and the entry text that each add button makes of the word W and the
// pronunciation P (cp1251). Block 2..6; any other block throws std::out_of_range.
std::string additionLogLine(int block, std::string_view w, std::string_view p);
std::string additionEntry(int block, std::string_view w, std::string_view p);

class Editor {
  public:
    explicit Editor(Dictionary& dict);

    int shownBlock() const { return m_shownBlock; }
    std::size_t i() const { return m_i; }
    const std::string& row(int k) const { return m_rows.at(static_cast<std::size_t>(k)); }
    const std::array<std::string, kRowCount>& rows() const { return m_rows; }
    void setRow(int k, std::string text) {
        m_rows.at(static_cast<std::size_t>(k)) = std::move(text);
    }

    // True while the rows stand for positions of the current block: filled, not emptied since,
    // no load since, and the block has not lost entries nor changed under the rows.
    bool neighbourhoodShown() const;

    // A click on entry p of block `block`. Outside the list (or a bad block): nothing happens.
    void showNeighbourhood(int block, std::size_t p);

    // Adds the rule to the block at its sorted place and shows its neighbourhood. The log line
    // is appended to `folder`/new.dic (folder empty: the current directory); when that fails,
    // the rule is still added and logError says why.
    AddResult addRule(int block, std::string_view word, std::string_view pron,
                      const std::string& folder);

    // Writes the rows back in place (only positions inside the list), empties the rows, runs
    // duplicate removal and the conflict search. Without a neighbourhood nothing at all is done
    // and `message` says so.
    WriteBack writeBack(const std::function<void(int)>& progress = {});

    // Duplicate removal on its own (button "Удалить повторы").
    DuplicateRemoval removeDuplicates(const std::function<void(int)>& progress = {});
    // Conflict search: fills the rows as a click would, or empties them.
    std::optional<Conflict> findConflicts();

    // Empties the rows and ends the neighbourhood (write-back, the tester's "=").
    void clearRows();
    // A dictionary was loaded: the neighbourhood ends, the rows keep their texts.
    void dictionaryLoaded() { m_shown = false; }

    // The text after the first "=" of a row, or nullopt when it has none.
    static std::optional<std::string> spokenText(std::string_view row);

    static constexpr std::string_view kNoNeighbourhoodMessage =
        "Исправления не занесены: строки правки не показывают записей словаря. "
        "Щёлкните запись в списке блока, исправьте её и нажмите кнопку снова.";

  private:
    void fill(int block, std::size_t p);
    Dictionary& m_dict;
    std::array<std::string, kRowCount> m_rows;
    int m_shownBlock = kFirstBlock;
    std::size_t m_i = 0;
    bool m_shown = false;
    // What the rows were filled from, to tell whether positions still hold.
    std::array<std::string, kRowCount> m_taken;
    std::size_t m_takenCount = 0;
    std::uint64_t m_takenGeneration = 0;
};

}  // namespace vocarta::dictionary
