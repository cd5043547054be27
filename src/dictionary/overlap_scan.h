#pragma once
// The overlap scan of the complex check: finds pairs of entries where the replacement text of
// one entry (the first) contains, case-insensitively, the find text of an entry of the same or
// a later block (the second), so that the second rule would change again what the first made.
//
// Order of the pairs: first blocks 3, 4, 5, 6; within a first block its entries from the last
// to the first; for each first entry, second blocks from the first block up to 6, each from
// its last entry to its first. The glitch block takes no part.
//
// The scan is resumable, so the window can wait for the user's answer between overlaps:
//   OverlapScan scan(dict);
//   scan.setProgress([&](long long left) { /* show the countdown */ });
//   while (auto ov = scan.next()) {
//       show(*ov);
//       Wait(60);   // an answer button calls scan.answer(...) and ends the wait
//   }
// An answer acts on the positions as they stand and the scan goes on from them (no restart).
// The scan reads the lists afresh after any change, so other tools may run during a wait.
//
// An entry without "=": as a first entry its whole text is the replacement text; as a second
// entry it has no find text and is skipped. An empty find text ("=...") occurs in every
// non-empty replacement text; nothing occurs in an empty one.
//
// Internally the find texts of the blocks still to come are indexed in a multi-pattern
// automaton (find_text_index.h, rebuilt whenever a list changes), which gives the same pairs in
// the same order as comparing every pair, in about linear time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/dictionary.h"

namespace vocarta::dictionary {

inline constexpr int kFirstScanBlock = 3;

// "Словосочетания", "Имена и названия", "Основной словарь", "Общие правила" (UTF-8);
// block 2 is "Глюки"; anything else empty.
std::string blockName(int block);

struct Overlap {
    int firstBlock = 0;
    long long firstPos = 0;
    std::string firstEntry;  // cp1251
    int secondBlock = 0;
    long long secondPos = 0;
    std::string secondEntry;
};

enum class OverlapAnswer {
    DeleteFirst,    // deleteFirstButton
    ReplaceFirst,   // saveFirstButton: the first entry becomes the given text
    DeleteSecond,   // deleteSecondButton
    ReplaceSecond,  // saveSecondButton
    Skip,           // skipPairButton "пропустить"
    SkipBlock,      // skipBlockButton "пропустить блок": both positions to 0
};

struct AnswerResult {
    bool applied = true;
    std::string message;  // UTF-8; set when the change was refused
};

// Applies an answer to the entries an overlap showed, but only where each still stands at its
// recorded position with the text shown; otherwise nothing changes and `message` says so. Used
// directly for an answer given while no scan is waiting (the frame left after a timeout).
AnswerResult applyAnswerToShown(Dictionary& dict, const Overlap& shown, OverlapAnswer a,
                                std::string_view text = {});

class FindTextIndex;

class OverlapScan {
  public:
    explicit OverlapScan(Dictionary& dict);
    ~OverlapScan();
    OverlapScan(const OverlapScan&) = delete;
    OverlapScan& operator=(const OverlapScan&) = delete;

    // Called after each first entry with the countdown: the entries of the first blocks after
    // the current one plus the current first position.
    void setProgress(std::function<void(long long countdown)> progress) {
        m_progress = std::move(progress);
    }

    // Runs to the next overlap and stands on it, or returns nullopt when the scan is done.
    std::optional<Overlap> next();

    // The answer to the overlap the scan stands on. Changes only entries that still hold the
    // text shown at the scan's positions (something else may have run during the wait).
    AnswerResult answer(OverlapAnswer a, std::string_view text = {});

    bool done() const { return m_stage == Stage::Done; }
    // The overlap the scan stands on (after next() returned one), else nullptr.
    const Overlap* current() const { return m_stage == Stage::Waiting ? &m_current : nullptr; }

    int firstBlock() const { return m_b1; }
    long long firstPos() const { return m_p; }
    int secondBlock() const { return m_b2; }
    long long secondPos() const { return m_q; }

  private:
    enum class Stage { StartBlock, StartFirst, Iterating, Waiting, Done };
    void buildIndex();
    bool indexStale() const;
    void computeCandidates(bool onlyAfterCurrent);
    long long countdown() const;

    Dictionary& m_dict;
    std::function<void(long long)> m_progress;
    Stage m_stage = Stage::StartBlock;
    int m_b1 = kFirstScanBlock;
    long long m_p = -1;
    int m_b2 = kFirstScanBlock;
    long long m_q = -1;
    Overlap m_current;

    std::unique_ptr<FindTextIndex> m_index;
    std::array<std::uint64_t, kLastBlock + 1> m_indexGen{};
    // Second entries of the current first entry still to come: (block, position), scan order.
    std::vector<std::pair<int, long long>> m_cands;
    std::size_t m_candIdx = 0;
    std::vector<int> m_idBlock;        // pattern id -> block
    std::vector<long long> m_idPos;    // pattern id -> position
    std::vector<std::uint32_t> m_ids;  // scratch for queries
};

// The whole scan without answers (the command line and the benchmark).
std::vector<Overlap> findAllOverlaps(Dictionary& dict,
                                     const std::function<void(long long)>& progress = {});

}  // namespace vocarta::dictionary
