#!/usr/bin/env bash
# Draws the link graph of the program's own targets (libraries and programs, with the outside
# libraries each one links) into docs/deps.svg, from CMake's --graphviz output. Needs graphviz.
# Usage: scripts/deps-graph.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v dot >/dev/null || { echo "нет программы dot (пакет graphviz)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/CMakeGraphVizOptions.cmake" <<'OPTIONS'
set(GRAPHVIZ_GRAPH_NAME "vocarta")
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
set(GRAPHVIZ_EXTERNAL_LIBS TRUE)
set(GRAPHVIZ_INTERFACE_LIBS TRUE)
set(GRAPHVIZ_IGNORE_TARGETS "vocarta-cli-man;Threads::Threads;-pthread;/usr/.*;Wrap.*;OpenGL::.*;Qt6::Core;Qt6::Gui;Qt6::moc;Qt6::Platform;Qt6::GlobalConfig.*")
OPTIONS
cmake -S "$root" -B "$tmp" -DVOCARTA_BUILD_TESTS=OFF --graphviz="$tmp/deps.dot" >/dev/null
mkdir -p "$root/docs"
dot -Tsvg -Grankdir=BT "$tmp/deps.dot" -o "$root/docs/deps.svg"
echo "$root/docs/deps.svg"
