#!/usr/bin/env bash
# The demo: turns the bundled sample book into chunk files (and, once voicing is in, MP3s).
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/demo-out"
mkdir -p "$out"
cd "$out"
"$root/$build/apps/vocarta-cli" prepare "$root/samples/sample.txt" --workdir "$out"
