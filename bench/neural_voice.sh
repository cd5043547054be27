#!/usr/bin/env bash
# A neural voice's cost against eSpeak NG's, on a few chapters of a corpus book:
#  - CPU seconds per hour of speech and the peak memory of one worker, at jobs=1 and at
#    jobs=N (all cores unless BENCH_JOBS says fewer);
#  - the wall time of the whole text at jobs=N against the CPU time ÷ N;
#  - the voice's start-up (one short `say`) apart.
# With `vocarta-cli convert BOOK --voice piper:NAME --voices-dir DIR --jobs N` the book is
# voiced as a run does it; a vocarta-cli without that option is measured with N parallel
# `say` processes over the book's text cut into pieces of about 300 words (the size of a
# chunk), and the report says so.
# Targets: <= 0.1 CPU-s per s of speech, <= 400 MB per worker, wall <= 1.3 x CPU ÷ N.
# Usage: bench/neural_voice.sh [BUILD_DIR] [VOICES_DIR] [NAME] [BOOK] [WORDS]
#   defaults: build-bench, BUILD_DIR/../build/tests/cache/voices, en_US-ljspeech-medium,
#   for a Russian voice ../shared/corpus/pushkin_pikovaya_dama.txt, for another the English
#   story of the tests (tests/fixtures/neural/english_prose.txt) repeated (eSpeak's English
#   voice spells Russian letter by letter, which is no book); 6000 words from the start.
#   The book in UTF-8 or cp1251. eSpeak NG always reads it with its Russian voice.
set -euo pipefail
build=${1:-build-bench}
voices=${2:-$(dirname "$build")/build/tests/cache/voices}
name=${3:-en_US-ljspeech-medium}
here=$(cd "$(dirname "$0")" && pwd)
case "$name" in
  ru*) book=${4:-$here/../../shared/corpus/pushkin_pikovaya_dama.txt} ;;
  *) book=${4:-$here/../tests/fixtures/neural/english_prose.txt} ;;
esac
words=${5:-6000}
jobs=${BENCH_JOBS:-$(nproc)}
# Chunks of a few minutes, so that a few thousand words give every worker chunks to speak.
minutes=${BENCH_MINUTES:-1}
cli=$(cd "$build" && pwd)/apps/vocarta-cli
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export XDG_CACHE_HOME=$out/cache  # the voice is measured once, in the start-up run
[ -f "$book" ] || { echo "нет книги $book" >&2; exit 1; }

wav_seconds() {  # WAV... -> total seconds
  python3 - "$@" <<'PY'
import sys, wave
print(sum(wave.open(p).getnframes() / wave.open(p).getframerate() for p in sys.argv[1:]))
PY
}

# A book's text, cut into pieces of about 300 words on sentence ends: BOOK DIR.
make_pieces() {
  mkdir -p "$2"
  local from=cp1251
  if iconv -f utf-8 -t utf-8 "$1" >/dev/null 2>&1; then from=utf-8; fi
  iconv -f "$from" -t utf-8 "$1" | tr -d '\r' | python3 -c "
import re, sys
words = sys.stdin.read().split()
while words and len(words) < int(sys.argv[1]):
    words = words + words
text = ' '.join(words[:int(sys.argv[1])])
pieces, cur = [], []
for sentence in re.split(r'(?<=[.!?…])\s+', text):
    cur.append(sentence)
    if sum(len(s.split()) for s in cur) >= 300:
        pieces.append(' '.join(cur)); cur = []
if cur: pieces.append(' '.join(cur))
for i, p in enumerate(pieces):
    open(sys.argv[2] + '/piece%03d.txt' % i, 'w').write(p)
" "$words" "$2"
}
russian_book=$here/../../shared/corpus/pushkin_pikovaya_dama.txt
make_pieces "$russian_book" "$out/text-espeak"
make_pieces "$book" "$out/text-neural"
pieces=$(ls "$out"/text-neural/piece*.txt | wc -l)

# One engine over all pieces with N processes at once: "cpu_s audio_s max_rss_kb wall_s".
run_says() {  # ENGINE(espeak|neural) N
  local engine=$1 n=$2 dir=$out/$1-$2
  mkdir -p "$dir"
  local voice=()
  [ "$engine" = neural ] && voice=(--voice "piper:$name" --voices-dir "$voices")
  local start end
  start=$(date +%s.%N)
  ls "$out/text-$engine"/piece*.txt | xargs -P "$n" -I{} sh -c '
    f=$1 d=$2 c=$3; shift 3
    b=$(basename "$f" .txt)
    /usr/bin/time -f "%U %S %M" -o "$d/$b.time" "$c" say "$@" -o "$d/$b.wav" "$(cat "$f")" >/dev/null
  ' sh {} "$dir" "$cli" ${voice[@]+"${voice[@]}"}
  end=$(date +%s.%N)
  local audio
  audio=$(wav_seconds "$dir"/*.wav)
  cat "$dir"/*.time | awk -v a="$audio" -v w="$(echo "$end - $start" | bc)" \
    '{ cpu += $1 + $2; if ($3 > rss) rss = $3 } END { print cpu, a, rss, w }'
}

# A whole run: "cpu_s audio_s max_rss_kb wall_s" over the same words as the pieces (CPU of
# the program and every process below it, measure_tree.py; memory: the largest one of them,
# a worker or its voice's process; the length: the book's MP3s decoded).
run_convert() {  # ENGINE N
  local engine=$1 n=$2 dir=$out/convert-$1-$2
  mkdir -p "$dir/out"
  for f in "$out/text-$engine"/piece*.txt; do cat "$f"; printf '\n\n'; done >"$dir/book.txt"
  local voice=()
  [ "$engine" = neural ] && voice=(--voice "piper:$name" --voices-dir "$voices")
  local start end
  start=$(date +%s.%N)
  # In its own folder: the command line keeps its resume file in the current one.
  (cd "$dir" && python3 "$here/measure_tree.py" "$dir/time" "$cli" convert "$dir/book.txt" \
    ${voice[@]+"${voice[@]}"} --jobs "$n" --minutes "$minutes" --workdir "$dir/out" \
    >"$dir/log" 2>&1 </dev/null)
  [ "$(cut -d' ' -f3 "$dir/time")" = 0 ] || { cat "$dir/log" >&2; exit 1; }
  end=$(date +%s.%N)
  local audio
  audio=$(find "$dir/out" -name '*.mp3' -exec lame --quiet --decode {} {}.wav \; -print |
    sed 's/$/.wav/' | xargs python3 -c "
import sys, wave
print(sum(wave.open(p).getnframes() / wave.open(p).getframerate() for p in sys.argv[1:]))")
  awk -v a="$audio" -v w="$(echo "$end - $start" | bc)" '{ print $1, a, $2, w }' "$dir/time"
}

if "$cli" convert --help 2>&1 | grep -q -- '--voices-dir'; then
  how="vocarta-cli convert --jobs N (вся книга)"
  run=run_convert
else
  how="$pieces параллельных «say» по ~300 слов ($words слов книги): convert --voice ещё нет"
  run=run_says
fi

# Start-up: one short text (it also measures the voice's rate once, into the cache).
/usr/bin/time -f "%U %S %M" -o "$out/start.time" "$cli" say --voice "piper:$name" \
  --voices-dir "$voices" -o "$out/start.wav" "\\Spd=170\\ Hi." >/dev/null
/usr/bin/time -f "%U %S %M" -o "$out/start2.time" "$cli" say --voice "piper:$name" \
  --voices-dir "$voices" -o "$out/start2.wav" "Hi." >/dev/null
read -r su ss _ <"$out/start2.time"
printf 'голос %s, книга %s (eSpeak NG: %s); как: %s\n' "$name" "$(basename "$book")" \
  "$(basename "$russian_book")" "$how"
printf 'запуск голоса: %.2f с процессора\n' "$(echo "$su + $ss" | bc)"

printf '%-7s %5s %12s %12s %10s %9s %12s\n' голос jobs "CPU-с/ч речи" "CPU-с/с" "МБ/процесс" "стена, с" "стена÷(CPU/N)"
for engine in espeak neural; do
  for n in $( [ "$jobs" = 1 ] && echo 1 || echo 1 "$jobs"); do
    read -r cpu audio rss wall < <($run "$engine" "$n")
    awk -v e="$engine" -v n="$n" -v c="$cpu" -v a="$audio" -v r="$rss" -v w="$wall" 'BEGIN {
      printf "%-7s %5d %12.0f %12.4f %10.0f %9.1f %12.2f\n", e, n, c / a * 3600, c / a, r / 1024, w, w / (c / n) }'
  done
done
echo "цели: ≤ 0.1 CPU-с на с речи, ≤ 400 МБ на процесс, стена ≤ 1.3 × CPU ÷ N"
