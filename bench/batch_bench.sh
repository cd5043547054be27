#!/usr/bin/env bash
# The three corpus books voiced by one batch command (jobs = cores), in a fresh folder:
# wall time, CPU time and the summary line.
#   bench/batch_bench.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
cli=$(cd "$build" && pwd)/apps/vocarta-cli
corpus=${VOCARTA_CORPUS_DIR:-$(cd "$(dirname "$0")/../.." && pwd)/shared/corpus}
if [ ! -d "$corpus" ]; then echo "no corpus at $corpus: skipped"; exit 0; fi
work=$(mktemp -d /tmp/vocarta-batch-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
printf '%s\n' "$corpus/pushkin_pikovaya_dama.txt" "$corpus/chekhov_drama_na_okhote.txt" \
  "$corpus/sologub_tyazhelye_sny.txt" > "$work/list.txt"
cd "$work"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc)"
/usr/bin/time -f "batch: wall %e s, cpu %U+%S s" "$cli" batch --from-list list.txt \
  2> >(grep -E '^batch:|Пакет' >&2) | grep -E 'Пакет|MP3-файлов'
