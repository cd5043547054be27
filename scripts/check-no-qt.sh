#!/usr/bin/env bash
# A build without the window must not even look for Qt: the core and the command line stand
# on their own. Fails when the build folder's cache or any link line names Qt.
# Usage: scripts/check-no-qt.sh BUILD_DIR
set -euo pipefail
build=${1:?build folder}
found=$( (grep -E '^Qt6[A-Za-z]*_DIR:' "$build/CMakeCache.txt" || true
          grep -rlE 'libQt6|Qt6::' --include=link.txt "$build" || true) | head -5)
if [ -n "$found" ]; then
  echo "Сборка без окна всё равно тянет Qt:" >&2
  echo "$found" >&2
  exit 1
fi
echo "Сборка без окна: Qt не нужен"
