#!/usr/bin/env bash
# A neural voice's cost: CPU seconds per second of speech (the voice's start-up apart),
# the start-up itself, and the peak memory of the voice's process, from `say --voice
# piper:NAME` of one short and one long English text (GNU time).
# Usage: bench/neural_voice.sh [BUILD_DIR] [VOICES_DIR] [NAME]
#   defaults: build-bench, BUILD_DIR/../build/tests/cache/voices, en_US-ljspeech-medium
set -euo pipefail
build=${1:-build-bench}
voices=${2:-$(dirname "$build")/build/tests/cache/voices}
name=${3:-en_US-ljspeech-medium}
cli=$build/apps/vocarta-cli
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
sentence="It was a warm evening, and the sun was setting behind the river. A cart moved slowly \
along the road, while the old driver hummed a song to himself."
long=$(for _ in 1 2 3 4 5 6 7 8; do printf '%s ' "$sentence"; done)

measure() {  # TEXT WAV -> "cpu_seconds max_rss_kb audio_seconds"
  /usr/bin/time -f "%U %S %M" -o "$out/time" \
    "$cli" say --voice "piper:$name" --voices-dir "$voices" -o "$2" "$1" >/dev/null
  read -r user sys rss <"$out/time"
  audio=$(python3 -c "import wave,sys; w=wave.open(sys.argv[1]); print(w.getnframes()/w.getframerate())" "$2")
  awk -v u="$user" -v s="$sys" -v r="$rss" -v a="$audio" 'BEGIN { print u + s, r, a }'
}

read -r cpu_short rss_short audio_short < <(measure "Hi." "$out/short.wav")
read -r cpu_long rss_long audio_long < <(measure "$long" "$out/long.wav")
per_second=$(awk -v cl="$cpu_long" -v cs="$cpu_short" -v al="$audio_long" -v as="$audio_short" \
  'BEGIN { print (cl - cs) / (al - as) }')
printf 'голос %s: %.3f с процессора на секунду речи, запуск %.2f с, память до %d МБ (%.1f с речи)\n' \
  "$name" "$per_second" "$cpu_short" $((rss_long / 1024)) "$audio_long"
