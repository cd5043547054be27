#!/usr/bin/env bash
# Runs every benchmark program that the bench build produced.
set -euo pipefail
build=${1:-build-bench}
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=1 || echo "(не удалось: $b)"
done
# A neural voice, when the tests have downloaded theirs.
if [ -f build/tests/cache/voices/en_US-ljspeech-medium.onnx ]; then
  echo "== neural_voice.sh"
  bash bench/neural_voice.sh "$build" build/tests/cache/voices || echo "(не удалось: neural_voice.sh)"
fi
