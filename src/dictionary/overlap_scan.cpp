/*
 * Walks the first entries as a state machine that stops at each overlap and resumes from the
 * positions it holds. For each first block, buildIndex numbers the find texts of that block and
 * the later ones, computeCandidates looks one first entry up in that index, and next() hands the
 * hits out one at a time. Block generations tell whether the index still matches the lists.
 * answer() edits the dictionary through applyAnswerToShown but leaves the index alone, so the
 * following next() has to notice the change and catch up.
 */
#include "dictionary/overlap_scan.h"

#include <algorithm>

#include "dictionary/duplicates.h"
#include "dictionary/find_text_index.h"
#include "text/cp1251.h"
#include "text/shown_text.h"

namespace vocarta::dictionary {

std::string blockName(int block) {
    switch (block) {
        case kGlitchBlock:
            return "Глюки";
        case kCombinationBlock:
            return "Словосочетания";
        case kNamesBlock:
            return "Имена и названия";
        case kMainBlock:
            return "Основной словарь";
        case kRulesBlock:
            return "Общие правила";
        default:
            return {};
    }
}

namespace {

// What a first entry offers to be overlapped: its replacement text, or its whole text when it
// has no "=".
std::string_view firstText(std::string_view entry) {
    auto r = replacementTextOf(entry);
    return r ? *r : entry;
}

// A negative position, such as m_p before any block is started, gives an empty entry, held in a
// static so that the reference stays valid. Other references lead into the list, which is why
// next() copies the texts into m_current before a wait.
const std::string& entryAt(const Dictionary& d, int block, long long pos) {
    static const std::string empty;
    if (pos < 0) return empty;
    return d.block(block).at(static_cast<std::size_t>(pos));
}

}  // namespace

OverlapScan::OverlapScan(Dictionary& dict) : m_dict(dict) {}
// Defined here because the header only forward-declares FindTextIndex, and unique_ptr needs the
// complete type to delete it.
OverlapScan::~OverlapScan() = default;

void OverlapScan::buildIndex() {
    std::vector<FindTextIndex::Pattern> pats;
    std::size_t n = 0;
    for (int b = m_b1; b <= kLastBlock; ++b) n += m_dict.block(b).count();
    pats.reserve(n);
    m_idBlock.clear();
    m_idPos.clear();
    m_idBlock.reserve(n);
    m_idPos.reserve(n);
    // Ids in scan order of the second entries: blocks upwards, positions downwards.
    for (int b = m_b1; b <= kLastBlock; ++b) {
        const auto& e = m_dict.block(b).entries();
        for (std::size_t q = e.size(); q-- > 0;) {
            auto f = findTextOf(e[q]);
            if (!f) continue;  // no find text: never a second entry
            pats.push_back({std::string(*f), static_cast<std::uint32_t>(m_idBlock.size())});
            // Both vectors grow together, so one id indexes either. With two entries in block 3
            // and one in block 4, all with find texts, ids 0, 1 and 2 stand for (3, 1), (3, 0) and
            // (4, 0).
            m_idBlock.push_back(b);
            m_idPos.push_back(static_cast<long long>(q));
        }
        // Recorded for an empty block too, so that an entry added there later makes the index
        // stale.
        m_indexGen[static_cast<std::size_t>(b)] = m_dict.block(b).generation();
    }
    m_index = std::make_unique<FindTextIndex>(std::move(pats));
}

// Blocks before m_b1 are left out: their entries can no longer be part of a pair, so a change
// there needs no rebuild.
bool OverlapScan::indexStale() const {
    for (int b = m_b1; b <= kLastBlock; ++b)
        if (m_dict.block(b).generation() != m_indexGen[static_cast<std::size_t>(b)]) return true;
    return false;
}

void OverlapScan::computeCandidates(bool onlyAfterCurrent) {
    m_cands.clear();
    m_candIdx = 0;
    m_ids.clear();
    m_index->query(firstText(entryAt(m_dict, m_b1, m_p)), m_ids);
    // Ids were given in scan order, so sorting them restores that order whatever order the query
    // reports hits in.
    std::sort(m_ids.begin(), m_ids.end());
    for (auto id : m_ids) {
        const int b = m_idBlock[id];
        const long long q = m_idPos[id];
        // Further on means a higher block or, in the same block, a lower position. Standing on (4,
        // 5), the hits (4, 3) and (5, 9) stay, while (4, 5) and (4, 7) are dropped.
        if (onlyAfterCurrent && !(b > m_b2 || (b == m_b2 && q < m_q))) continue;
        m_cands.emplace_back(b, q);
    }
}

// With m_p = 4 in block 5 and 10 entries in block 6 this gives 14.
long long OverlapScan::countdown() const {
    long long n = m_p;
    for (int b = m_b1 + 1; b <= kLastBlock; ++b)
        n += static_cast<long long>(m_dict.block(b).count());
    return n;
}

std::optional<Overlap> OverlapScan::next() {
    if (m_stage == Stage::Done) return std::nullopt;
    if (m_stage == Stage::Waiting) {
        // Go on from the positions as they stand now; re-read everything if anything moved.
        const bool stale = indexStale();
        if (stale) buildIndex();
        // The old candidates were found for the old first position and hold positions in the old
        // lists, so a change of either kind needs a new query, limited to pairs beyond the second
        // position.
        if (stale || m_p != m_current.firstPos || m_q != m_current.secondPos)
            computeCandidates(true);
        else
            ++m_candIdx;
        m_stage = Stage::Iterating;
    }
    for (;;) {
        switch (m_stage) {
            case Stage::StartBlock:
                if (m_b1 > kLastBlock) {
                    m_stage = Stage::Done;
                    m_index.reset();
                    return std::nullopt;
                }
                m_p = static_cast<long long>(m_dict.block(m_b1).count()) - 1;
                if (m_p < 0) {  // no first entries: no index needed
                    ++m_b1;
                    break;
                }
                // Built anew for each first block, so that entries of finished blocks are no
                // longer offered as second entries.
                buildIndex();
                m_stage = Stage::StartFirst;
                break;
            case Stage::StartFirst:
                if (m_p < 0) {
                    ++m_b1;
                    m_stage = Stage::StartBlock;
                    break;
                }
                if (indexStale()) buildIndex();  // changed from outside between calls
                m_b2 = m_b1;
                m_q = -1;
                computeCandidates(false);
                m_stage = Stage::Iterating;
                break;
            case Stage::Iterating:
                if (m_candIdx < m_cands.size()) {
                    m_b2 = m_cands[m_candIdx].first;
                    m_q = m_cands[m_candIdx].second;
                    m_current.firstBlock = m_b1;
                    m_current.firstPos = m_p;
                    m_current.firstEntry = entryAt(m_dict, m_b1, m_p);
                    m_current.secondBlock = m_b2;
                    m_current.secondPos = m_q;
                    m_current.secondEntry = entryAt(m_dict, m_b2, m_q);
                    m_stage = Stage::Waiting;
                    return m_current;
                }
                m_b2 = kLastBlock;
                m_q = -1;
                // Reported before the step down, so the countdown still uses the position just
                // finished.
                if (m_progress) m_progress(countdown());
                --m_p;
                m_stage = Stage::StartFirst;
                break;
            // Both stages are dealt with before the loop, and setting either inside it returns at
            // once; the cases complete the switch.
            case Stage::Waiting:
            case Stage::Done:
                return std::nullopt;
        }
    }
}

namespace {
// The sign is tested before the cast, which would turn -1 into a huge index, and the count before
// at() is called.
bool stillThere(const Dictionary& d, int block, long long pos, const std::string& shown) {
    if (block < kFirstBlock || block > kLastBlock || pos < 0) return false;
    const BlockList& l = d.block(block);
    return static_cast<std::size_t>(pos) < l.count() &&
           l.at(static_cast<std::size_t>(pos)) == shown;
}
}  // namespace

AnswerResult applyAnswerToShown(Dictionary& dict, const Overlap& shown, OverlapAnswer a,
                                std::string_view text) {
    AnswerResult r;
    int block = 0;
    long long pos = 0;
    const std::string* entry = nullptr;
    switch (a) {
        case OverlapAnswer::Skip:
        case OverlapAnswer::SkipBlock:
            // Having nothing to change is no refusal, so `applied` stays true.
            return r;
        case OverlapAnswer::DeleteFirst:
        case OverlapAnswer::ReplaceFirst:
            block = shown.firstBlock;
            pos = shown.firstPos;
            entry = &shown.firstEntry;
            break;
        case OverlapAnswer::DeleteSecond:
        case OverlapAnswer::ReplaceSecond:
            block = shown.secondBlock;
            pos = shown.secondPos;
            entry = &shown.secondEntry;
            break;
    }
    if (!stillThere(dict, block, pos, *entry)) {
        r.applied = false;
        r.message = "Запись «" + text::shownText(*entry) + "» блока «" + blockName(block) +
                    "» уже изменена или сдвинута; словарь не изменён.";
        return r;
    }
    if (a == OverlapAnswer::DeleteFirst || a == OverlapAnswer::DeleteSecond)
        dict.block(block).removeAt(static_cast<std::size_t>(pos));
    else
        dict.block(block).replaceAt(static_cast<std::size_t>(pos), std::string(text));
    return r;
}

AnswerResult OverlapScan::answer(OverlapAnswer a, std::string_view text) {
    if (m_stage != Stage::Waiting) {
        AnswerResult r;
        r.applied = false;
        r.message = "Проверка наложений не ждёт ответа.";
        return r;
    }
    // No entry changes. The following next() pairs entry 0 of the first block with blocks after
    // the current second one only, as no position lies below 0: from (3, 8) with (4, 5) it goes on
    // at (3, 0) with block 5.
    if (a == OverlapAnswer::SkipBlock) {
        m_q = 0;
        m_p = 0;
        return {};
    }
    // The scan's positions are the shown ones unless "пропустить блок" moved them before.
    Overlap at = m_current;
    // The texts stay those shown, so if the positions were moved to a different entry, the
    // comparison refuses the change.
    at.firstPos = m_p;
    at.secondPos = m_q;
    return applyAnswerToShown(m_dict, at, a, text);
}

std::vector<Overlap> findAllOverlaps(Dictionary& dict,
                                     const std::function<void(long long)>& progress) {
    OverlapScan scan(dict);
    if (progress) scan.setProgress(progress);
    std::vector<Overlap> all;
    while (auto ov = scan.next()) all.push_back(std::move(*ov));
    return all;
}

}  // namespace vocarta::dictionary
