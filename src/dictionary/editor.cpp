/*
 * Keeps a window of nine rows over one block of the dictionary and carries edits between the two.
 * Filling copies the entries around a position into the rows and remembers their texts, the
 * block's count and its generation. Writing back first checks that snapshot, then replaces the
 * entries, empties the rows and runs duplicate removal before the conflict search, which may fill
 * the rows again. Adding a rule logs it, inserts it and shows the place where it landed.
 */
#include "dictionary/editor.h"

#include <filesystem>
#include <stdexcept>

#include "text/error.h"
#include "text/line_writer.h"

namespace vocarta::dictionary {

namespace {
std::string cat(std::string_view a, std::string_view b, std::string_view c, std::string_view d = {},
                std::string_view e = {}) {
    std::string s;
    s.reserve(a.size() + b.size() + c.size() + d.size() + e.size());
    s.append(a).append(b).append(c).append(d).append(e);
    return s;
}

// Throws before the callers build any text, so a bad block number in addRule touches neither the
// log nor the dictionary.
void checkBlock(int block) {
    if (block < kFirstBlock || block > kLastBlock)
        throw std::out_of_range("block number outside 2..6");
}
}  // namespace

std::string additionLogLine(int block, std::string_view w, std::string_view p) {
    checkBlock(block);
    switch (block) {
        case kNamesBlock:
            return cat("$", w, "= ", p);
        case kRulesBlock:
            return cat("*", w, "=", p);
        default:
            return cat(w, "=", p);
    }
}

// Differs from the log line in two blocks: for "w" and "p" the main block stores " w= p" but logs
// "w=p", and the rules block stores "w=p" but logs "*w=p".
std::string additionEntry(int block, std::string_view w, std::string_view p) {
    checkBlock(block);
    switch (block) {
        case kNamesBlock:
            return cat("$", w, "= ", p);
        case kMainBlock:
            return cat(" ", w, "= ", p);
        default:
            return cat(w, "=", p);
    }
}

Editor::Editor(Dictionary& dict) : m_dict(dict) {}

bool Editor::neighbourhoodShown() const {
    if (!m_shown) return false;
    const BlockList& list = m_dict.block(m_shownBlock);
    if (list.generation() == m_takenGeneration) return true;
    // The block changed under the rows. Deletions and inserts move positions; an in-place
    // replacement under the rows would be overwritten by a stale row. Either way the rows no
    // longer stand for what they were taken from.
    if (list.count() != m_takenCount) return false;
    // The count alone misses an in-place replacement, or a deletion paired with an insert.
    // Comparison is with the texts taken, not with m_rows, which may hold the user's edits.
    for (int k = 0; k < kRowCount; ++k) {
        // Signed, because near the start of the list the position drops below zero: with m_i = 2,
        // row 6 is entry 0 and rows 7 and 8 give -1 and -2, which count as empty.
        const long long pos = static_cast<long long>(m_i) + 4 - k;
        const std::string now = pos >= 0 ? list.at(static_cast<std::size_t>(pos)) : std::string();
        if (now != m_taken[static_cast<std::size_t>(k)]) return false;
    }
    return true;
}

void Editor::fill(int block, std::size_t p) {
    const BlockList& list = m_dict.block(block);
    m_i = p;
    for (int k = 0; k < kRowCount; ++k) {
        const long long pos = static_cast<long long>(p) + 4 - k;
        std::string t = pos >= 0 ? list.at(static_cast<std::size_t>(pos)) : std::string();
        m_rows[static_cast<std::size_t>(k)] = t;
        m_taken[static_cast<std::size_t>(k)] = std::move(t);
    }
    m_shownBlock = block;
    m_takenCount = list.count();
    m_takenGeneration = list.generation();
    m_shown = true;
}

void Editor::showNeighbourhood(int block, std::size_t p) {
    if (block < kFirstBlock || block > kLastBlock) return;
    if (p >= m_dict.block(block).count()) return;
    fill(block, p);
}

AddResult Editor::addRule(int block, std::string_view word, std::string_view pron,
                          const std::string& folder) {
    AddResult r;
    r.logLine = additionLogLine(block, word, pron);
    r.entry = additionEntry(block, word, pron);
    const std::string logPath = folder.empty()
                                    ? std::string(kAdditionsLogName)
                                    : (std::filesystem::path(folder) / kAdditionsLogName).string();
    try {
        text::LineWriter w(logPath, text::LineWriter::Mode::Append);
        w.writeLine(r.logLine);
        w.commit();
    } catch (const std::exception& e) {
        // The rule is not lost: it still goes into the block and is saved with the dictionary.
        r.logError = "Правило добавлено в блок, но записать его в журнал добавлений «" + logPath +
                     "» не удалось: " + e.what();
    }
    // Insertion comes before fill, so that the snapshot includes the new entry and its generation.
    // Unsaved edits in the rows are overwritten.
    r.position = m_dict.block(block).insertSorted(r.entry);
    fill(block, r.position);
    return r;
}

WriteBack Editor::writeBack(const std::function<void(int)>& progress) {
    WriteBack wb;
    if (!neighbourhoodShown()) {
        wb.message = std::string(kNoNeighbourhoodMessage);
        return wb;
    }
    BlockList& list = m_dict.block(m_shownBlock);
    for (int k = 0; k < kRowCount; ++k) {
        const long long pos = static_cast<long long>(m_i) + 4 - k;
        // Rows beyond either end of the list have no entry to replace, so text typed there is
        // dropped.
        if (pos < 0 || static_cast<std::size_t>(pos) >= list.count()) continue;
        // Replacing keeps the positions of the remaining rows valid. A row the user emptied
        // becomes an empty entry, which the removal below deletes as too short.
        list.replaceAt(static_cast<std::size_t>(pos), m_rows[static_cast<std::size_t>(k)]);
    }
    wb.written = true;
    clearRows();
    wb.removal = removeDuplicates(progress);
    wb.conflict = findConflicts();
    return wb;
}

DuplicateRemoval Editor::removeDuplicates(const std::function<void(int)>& progress) {
    // The qualifier is needed because this member hides the free function of the same name.
    DuplicateRemoval r = dictionary::removeDuplicates(m_dict, progress);
    // Deletions in other blocks leave these positions alone, so the rows stay valid.
    if (r.deleted[static_cast<std::size_t>(m_shownBlock)] > 0) m_shown = false;
    return r;
}

std::optional<Conflict> Editor::findConflicts() {
    clearRows();
    auto c = findConflict(m_dict);
    if (c) fill(c->block, c->position);
    return c;
}

void Editor::clearRows() {
    for (auto& r : m_rows) r.clear();
    m_shown = false;
}

// Splits at the first "=" only, so "a=b=c" gives "b=c". The result is a copy and does not depend
// on the row's lifetime.
std::optional<std::string> Editor::spokenText(std::string_view row) {
    auto r = replacementTextOf(row);
    if (!r) return std::nullopt;
    return std::string(*r);
}

}  // namespace vocarta::dictionary
