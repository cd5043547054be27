#!/usr/bin/env bash
# Lists the C++ files that differ from what the checked-in .clang-format makes of them and
# fails when there is any. Only files under version control count (build folders do not).
# Fix them with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "нет программы clang-format" >&2; exit 1; }

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
else
  mapfile -d '' files < <(find src apps tests bench \( -name '*.cpp' -o -name '*.h' \) -print0)
fi

# One clang-format for all files; it names each file that would change.
bad=()
rc=0
if [ ${#files[@]} -gt 0 ]; then
  report=$(clang-format --style=file --dry-run -Werror "${files[@]}" 2>&1) || rc=$?
  mapfile -t bad < <(printf '%s\n' "$report" |
    sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
fi
if [ "$rc" -ne 0 ] && [ ${#bad[@]} -eq 0 ]; then
  printf '%s\n' "$report" >&2
  echo "clang-format не смог проверить файлы" >&2
  exit 1
fi

if [ ${#bad[@]} -gt 0 ]; then
  echo "Не по .clang-format (${#bad[@]}):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  echo "Исправить: clang-format -i ${bad[*]}" >&2
  exit 1
fi
echo "Оформление: все ${#files[@]} файлов C++ по .clang-format"
