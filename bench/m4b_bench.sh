#!/bin/bash
# Seconds of work and megabytes of file per hour of audio for `vocarta-cli m4b`, from the
# chunks' WAVs and from their MP3s, on a book voiced here first (the corpus's «Пиковая дама»
# unless a book is given).
# Usage: bench/m4b_bench.sh [BOOK.txt] [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
book=${1:-$here/../shared/corpus/pushkin_pikovaya_dama.txt}
cli=$(cd "${2:-$here/build}" && pwd)/apps/vocarta-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$cli" convert "$book" --no-dict --minutes 15 --keep-wav >/dev/null 2>&1
folder=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)
measure() {
    local start end
    start=$(date +%s.%N)
    "$cli" m4b "$folder" >/dev/null 2>&1
    end=$(date +%s.%N)
    local seconds bytes
    seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$folder.m4b")
    bytes=$(stat -c %s "$folder.m4b")
    awk -v what="$1" -v took="$(echo "$end - $start" | bc)" -v s="$seconds" -v b="$bytes" 'BEGIN {
        h = s / 3600
        printf "%s: audio %.1f min; built in %.1f s: %.1f s per hour of audio, %.1f MB per hour\n",
            what, s / 60, took, took / h, b / 1e6 / h
    }'
}
measure "from WAV"
rm -f "$folder"/*.wav "$folder.m4b"
measure "from MP3"
