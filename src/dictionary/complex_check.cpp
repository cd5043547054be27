/*
 * The constructor works entirely in its initialiser list, and that order is the member order:
 * removal, conflict search, scan.
 */
#include "dictionary/complex_check.h"

namespace vocarta::dictionary {

ComplexCheck::ComplexCheck(Editor& editor, Dictionary& dict,
                           const std::function<void(int)>& progress)
    : m_removal(editor.removeDuplicates(progress)),
      m_conflict(editor.findConflicts()),
      m_scan(dict) {}

}  // namespace vocarta::dictionary
