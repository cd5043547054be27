#!/bin/bash
# Seconds of work and megabytes of file per hour of audio for `vocarta-cli m4b`, on a book
# voiced here first (the corpus's «Пиковая дама» unless a book is given).
# Usage: bench/m4b_bench.sh [BOOK.txt] [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
book=${1:-$here/../shared/corpus/pushkin_pikovaya_dama.txt}
cli=${2:-$here/build}/apps/vocarta-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$cli" convert "$book" --no-dict --minutes 15 >/dev/null 2>&1
folder=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)
start=$(date +%s.%N)
"$cli" m4b "$folder" >/dev/null
end=$(date +%s.%N)
m4b="$folder.m4b"
seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$m4b")
bytes=$(stat -c %s "$m4b")
awk -v took="$(echo "$end - $start" | bc)" -v s="$seconds" -v b="$bytes" 'BEGIN {
    h = s / 3600
    printf "audio %.1f min; built in %.1f s: %.1f s per hour of audio, %.1f MB per hour\n",
        s / 60, took, took / h, b / 1e6 / h
}'
