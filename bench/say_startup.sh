#!/usr/bin/env bash
# `say` of one sentence with and without the default stress dictionary (hyperfine).
# Usage: bench/say_startup.sh [BUILD_DIR]   (a Release build, e.g. build-bench)
set -euo pipefail
cli=${1:-build-bench}/apps/vocarta-cli
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
hyperfine -N --warmup 3 --runs 30 \
    "$cli say -o $out/a.wav \"Он сказал себе, что пора.\"" \
    "$cli say --no-dict -o $out/b.wav \"Он сказал себе, что пора.\""
