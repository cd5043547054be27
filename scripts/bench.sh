#!/usr/bin/env bash
# Runs every benchmark program that the bench build produced.
set -euo pipefail
build=${1:-build-bench}
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=1 || echo "(не удалось: $b)"
done
