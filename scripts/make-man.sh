#!/usr/bin/env bash
# Writes the manual page of vocarta-cli from its own help: the overview, then every
# command's usage. Usage: make-man.sh PATH/TO/vocarta-cli OUTPUT.1
set -euo pipefail
cli=$1
out=$2
include=$(mktemp)
trap 'rm -f "$include"' EXIT
{
    echo "[NAME]"
    echo "vocarta-cli \\- превращает русскую книгу в аудиокнигу MP3"
    echo "[КОМАНДЫ]"
    for cmd in $("$cli" --help | awk '/^  [a-z]+ — /{print $1}'); do
        echo ".SS $cmd"
        echo ".nf"
        "$cli" "$cmd" --help | sed 's/\\/\\e/g; s/^\./\\\&./'
        echo ".fi"
    done
    echo "[ФАЙЛЫ]"
    echo "Vocarta.ini и Vocarta.tmp в текущем каталоге; словарь ударений по умолчанию"
    echo "в share/vocarta/dictionaries/ каталога установки."
} >"$include"
help2man --locale=C.UTF-8 --no-info --no-discard-stderr --section 1 \
    --include "$include" --output "$out" "$cli"
