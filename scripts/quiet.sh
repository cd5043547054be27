#!/usr/bin/env bash
# Runs one build step with its output in a log and prints only what it is doing. When the step
# fails, everything it said except the progress lines is shown, so errors appear in full.
# VERBOSE=1 shows everything as it comes. Usage: scripts/quiet.sh LABEL LOG COMMAND...
set -uo pipefail
label=$1
log=$2
shift 2
if [ "${VERBOSE:-0}" = 1 ]; then
  exec "$@"
fi
mkdir -p "$(dirname "$log")"
echo "$label…"
"$@" >"$log" 2>&1
status=$?
[ "$status" -eq 0 ] && exit 0
grep -vE '^\[ *[0-9]+%\] (Building|Linking|Built target|Automatic MOC|Generating|Running)|^g?make(\[[0-9]+\])?: (Entering|Leaving) directory|^Scanning dependencies|^Consolidate compiler' \
  "$log" >&2
echo "$label: не удалось (код $status); весь вывод: $log" >&2
exit "$status"
