#pragma once
// The complex check of a dictionary, in its one order: repeats removed, the conflict search
// (its pair shown in the editor's rows), then the overlaps one at a time. The window answers
// each overlap as it comes; the command line lists them all.
//
// Usage:
//   ComplexCheck check(editor, dict, progress);   // repeats removed and conflict searched here
//   report(check.removal(), check.conflict());
//   while (auto ov = check.overlaps().next()) { ... check.overlaps().answer(...); }
#include <functional>
#include <optional>

#include "dictionary/dictionary.h"
#include "dictionary/duplicates.h"
#include "dictionary/editor.h"
#include "dictionary/overlap_scan.h"

namespace vocarta::dictionary {

class ComplexCheck {
  public:
    // `progress` gets the entries examined by the repeat removal (may be empty).
    ComplexCheck(Editor& editor, Dictionary& dict, const std::function<void(int)>& progress = {});

    const DuplicateRemoval& removal() const { return m_removal; }
    const std::optional<Conflict>& conflict() const { return m_conflict; }
    // The third step: the overlaps of the dictionary as the first two left it.
    OverlapScan& overlaps() { return m_scan; }

  private:
    DuplicateRemoval m_removal;
    std::optional<Conflict> m_conflict;
    OverlapScan m_scan;
};

}  // namespace vocarta::dictionary
