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
# help2man fills the overview's command list into one paragraph; each command becomes an
# entry of its own: its name in bold, its summary under it.
awk '
    /^\.SS "Команды:"$/ { print; inCommands = 1; next }
    inCommands && /^\.(SS|PP|SH)/ { inCommands = 0 }
    inCommands && /^\.IP$/ { next }
    inCommands && / — / {
        name = substr($0, 1, index($0, " — ") - 1)
        print ".TP"
        print "\\fB" name "\\fR"
        print substr($0, index($0, " — ") + length(" — "))
        next
    }
    { print }
' "$out" >"$out.new"
mv "$out.new" "$out"
