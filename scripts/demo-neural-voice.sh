#!/usr/bin/env bash
# The demo's closing lines about the Russian neural voices: the one installed in the user's
# voices folder and the command line that reads the sample book with it, or how to get one.
# Downloads nothing. Usage: demo-neural-voice.sh VOCARTA-CLI BOOK
set -euo pipefail
cli=$1
book=$2
# The program's own list, so the folder is the one it reads (XDG_DATA_HOME, else
# ~/.local/share/vocarta/voices).
voice=$("$cli" voices 2>/dev/null | grep -o 'piper:ru_[A-Za-z0-9_]*-[A-Za-z0-9_]*-[A-Za-z0-9_]*' |
    head -n 1 || true)
if [ -n "$voice" ]; then
    echo "Установлен русский нейросетевой голос ${voice#piper:}; книга этим голосом:"
    echo "  $cli convert $book --voice $voice"
else
    echo "Русского нейросетевого голоса нет; скачать его: vocarta-cli voices --download ru_RU-irina-medium"
fi
