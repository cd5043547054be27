#!/usr/bin/env bash
# Checks every include of a file under src/ against the table of docs/architecture.md: an area
# includes itself, the standard library, outside libraries, and the areas its row names.
# Prints each include that the table does not allow and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
doc=docs/architecture.md
areas=$(ls -d src/*/ | xargs -n1 basename)
declare -A allowed
while IFS='|' read -r _ area _ may _; do
    area=$(echo "$area" | tr -d ' `')
    [ -d "src/$area" ] || continue
    if [[ $may == *"every core area"* ]]; then
        list=$(echo "$areas" | grep -vx -e platform -e speech -e window | tr '\n' ' ')
    else
        list=$( (grep -o '`[a-z]*`' <<<"$may" || true) | tr -d '`' | tr '\n' ' ')
    fi
    allowed[$area]="$area $list"
done < <(grep '^| `' "$doc")
bad=0
for area in $areas; do
    if [ -z "${allowed[$area]:-}" ]; then
        echo "src/$area: не описана в таблице $doc"; bad=1; continue
    fi
    while IFS=: read -r file line text; do
        inc=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$text")
        [ -d "src/$inc" ] || continue
        if ! grep -qw -- "$inc" <<<"${allowed[$area]}"; then
            echo "$file:$line: $area не может включать $inc (таблица $doc)"; bad=1
        fi
    done < <(grep -rn --include='*.cpp' --include='*.h' -E '^\s*#\s*include "[a-z_]+/' "src/$area" || true)
done
[ $bad = 0 ] && echo "Включения: все по таблице $doc"
exit $bad
