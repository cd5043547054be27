#!/usr/bin/env bash
# The demo: turns the bundled sample book, with the bundled sample dictionary, into MP3 files
# and prints where they are; its last lines tell of the Russian neural voice, installed or not.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/demo-out"
mkdir -p "$out"
cd "$out"
"$root/$build/apps/vocarta-cli" convert "$root/samples/sample.txt" \
    --dict "$root/samples/sample.dic" --with-default-dict --workdir "$out" --minutes 5
bash "$root/scripts/demo-neural-voice.sh" "$root/$build/apps/vocarta-cli" "$root/samples/sample.txt"
