#!/usr/bin/env bash
# Pictures of the four tabs at the window's design size (800 x 538) under a virtual X
# server, for the README: docs/tab-library.png, tab-parameters.png, tab-paths.png,
# tab-dictionary.png, of the «Файл» menu: docs/menu.png, and of a run of the sample book:
# docs/run-working.png, run-done.png, and of the first start's question: docs/first-start.png.
# Usage: scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
app="$build/apps/vocarta"
[ -x "$app" ] || { echo "нет программы $app: сначала make build" >&2; exit 1; }
mkdir -p "$root/docs"
# The pickers show the current directory: take the pictures from the sample folder so they
# show something sensible rather than the build tree.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
work="$tmp/Книги"
mkdir -p "$work"
if [ -d "$root/samples" ]; then cp -r "$root/samples/." "$work/"; fi
# The window's own memory (its place, the recent books) starts empty, not the user's.
export XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state"
names=(library parameters paths dictionary)
for tab in 0 1 2 3; do
  out="$root/docs/tab-${names[$tab]}.png"
  (cd "$work" && LANG=ru_RU.UTF-8 xvfb-run -a -s "-screen 0 1024x768x24" \
      "$app" --screenshot-tab "$tab" "$out" sample.txt sample.dic)
  echo "$out"
done
# The «Файл» menu open, the sample among the recent books.
(cd "$work" && LANG=ru_RU.UTF-8 xvfb-run -a -s "-screen 0 1024x768x24" \
    "$app" --screenshot-menu "$root/docs/menu.png" sample.txt)
echo "$root/docs/menu.png"
# A run of the sample book: the working layout with its progress, then the end of the run.
(cd "$work" && LANG=ru_RU.UTF-8 xvfb-run -a -s "-screen 0 1024x768x24" \
    "$app" --screenshot-run "$root/docs/run-working.png" "$root/docs/run-done.png" sample.txt)
echo "$root/docs/run-working.png"
echo "$root/docs/run-done.png"
# The first start's question (nothing saved anywhere yet), offering a reader's home folder.
(cd "$work" && HOME=/home/user LANG=ru_RU.UTF-8 xvfb-run -a -s "-screen 0 1024x768x24" \
    "$app" --screenshot-first-start "$root/docs/first-start.png")
echo "$root/docs/first-start.png"
