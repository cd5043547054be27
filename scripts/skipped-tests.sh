#!/usr/bin/env bash
# After ctest: names each test of the last run that skipped itself, with the reason it gave.
# Usage: scripts/skipped-tests.sh BUILD_DIR
set -euo pipefail
log="${1:?build folder}/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Testing: / { name = $3; next }
  /: Skipped$/ {
    reason = ""
    if ((getline line) > 0 && line !~ /^\[  SKIPPED/) reason = line
    if (reason == "") reason = "(причина не указана)"
    skipped[++n] = name ": " reason
  }
  END {
    if (n == 0) exit
    printf "Пропущено тестов: %d\n", n
    for (i = 1; i <= n; ++i) printf "  %s\n", skipped[i]
  }' "$log"
