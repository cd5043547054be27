#!/usr/bin/env bash
# Runs a build's whole test suite as an ordinary user (nobody), with a home and a temporary
# folder of its own. Root reads and writes every file, so the tests of unreadable books and
# read-only folders skip under root; here they run. Run by anyone else, this is plain ctest.
# Usage: scripts/test-as-user.sh BUILD_DIR [ctest options...]
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
shift
root=$(cd "$(dirname "$0")/.." && pwd)

run=()
if [ "$(id -u)" -eq 0 ]; then
  user=nobody
  group=$(id -gn nobody)
  run=(setpriv --reuid="$user" --regid="$group" --clear-groups)
  for need in "$root/CMakeLists.txt" "$build/CTestTestfile.cmake"; do
    if ! "${run[@]}" test -r "$need"; then
      echo "Пользователь $user не может прочитать $need: тесты от его имени не запустить" \
           "(папки выше должны быть доступны всем для чтения)" >&2
      exit 1
    fi
  done
fi

home=$(mktemp -d /tmp/vocarta-user-tests-XXXXXX)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/tmp" "$home/run" "$build/Testing"
chmod 700 "$home/run"
# What the user writes into the build folder: CTest's records, the install test's manifest and
# the voice calibration the tests keep.
touch "$build/install_manifest.txt"
mkdir -p "$build/tests/cache"
if [ ${#run[@]} -gt 0 ]; then
  chown -R "$user:$group" "$home" "$build/Testing" "$build/install_manifest.txt" \
    "$build/tests/cache"
fi

# A clean environment, as a fresh login of that user would have, plus what the tests read.
env=(PATH=/usr/local/bin:/usr/bin:/bin HOME="$home" TMPDIR="$home/tmp"
     XDG_RUNTIME_DIR="$home/run" LANG="${LANG:-C.UTF-8}")
for v in CI VOCARTA_CORPUS_DIR CTEST_PARALLEL_LEVEL; do
  [ -n "${!v:-}" ] && env+=("$v=${!v}")
done

cd "$build"
"${run[@]}" env -i "${env[@]}" ctest "$@"
