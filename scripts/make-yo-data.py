#!/usr/bin/env python3
"""Makes data/reading/yo-ru.txt, the words whose «ё» the engine-side reading restores.

Run at development time, with Debian's aspell-ru installed (apt-get install aspell aspell-ru):

    python3 scripts/make-yo-data.py [OUT]

Every word form of aspell-ru's master dictionary that is written with «ё» goes in, unless
its spelling with «е» is a word of its own, which is the case when
  - a root of the dictionary that is not merely the «е» spelling of a «ё» root (the same
    word and affix flags with «е») yields it, and that root does not also yield the «ё»
    form itself (the dictionary's affix rules give many forms both ways);
  - or the default stress dictionary (data/dictionaries/stress-ru.dic, RuLex, which spells
    «ё» where it is said) has it;
  - or it is one of the one-syllable words listed below (the stress dictionary has none).
The feminine, neuter and plural short forms of participles («объяснёно») are left out too.
A few of those pairs are still restored, by a rule on the words around them (AMBIGUOUS).

The file is Windows-1251 with CR LF line ends. Lines starting with "#" are comments. Every
other line is a word, the words sorted, each written as the number of leading characters it
shares with the word before it and then the rest ("3ёл" after "подошёл" ... ). A word
followed by a blank and a rule name is an ambiguous pair restored by that rule.
"""
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "data" / "reading" / "yo-ru.txt"
STRESS = ROOT / "data" / "dictionaries" / "stress-ru.dic"

# One-syllable «е» words that are words of their own beside a «ё» word.
ONE_SYLLABLE_E_WORDS = "все всем чем нем лет сел слез мел вес осел перед берег".split()

# Ambiguous pairs restored by a rule (see src/normalise/yo_restoration.h):
#   all           «все»/«всё» by the next word
#   prepositional «ё» right after о, об, обо, в, во, на, при («о нём», «во всём», «в чём»)
#   noun-after    «е» right after a preposition («на берет»), else «ё» («берёт»)
#   plural        «е» right after a preposition that takes the genitive («до слезы»), else «ё»
#   usual         «ё», the far more frequent reading («днём», «слёз», «чёрт»)
AMBIGUOUS = {
    "всё": "all",
    "нём": "prepositional",
    "всём": "prepositional",
    "чём": "prepositional",
    "моём": "prepositional",
    "берёт": "noun-after",
    "слёзы": "plural",
    "щёки": "plural",
    "звёзды": "plural",
    "днём": "usual",
    "слёз": "usual",
    "чёрт": "usual",
    "осёл": "usual",
}


def de(w):
    return w.replace("ё", "е").replace("Ё", "Е")


def main():
    dump = subprocess.run(["aspell", "-d", "ru", "dump", "master"], check=True,
                          capture_output=True, text=True).stdout
    roots = dump.splitlines()
    expanded = subprocess.run(["aspell", "-l", "ru", "expand"], input=dump, check=True,
                              capture_output=True, text=True).stdout.splitlines()
    assert len(roots) == len(expanded), "aspell expand gave a line per root"

    def split(r):
        w, _, f = r.partition("/")
        return w, f

    yo_root_keys = {(de(w), f) for w, f in map(split, roots) if w != de(w)}
    e_words = set()
    yo_words = set()
    for r, line in zip(roots, expanded):
        w, f = split(r)
        forms = line.split()
        spelling_variant = w == de(w) and (w, f) in yo_root_keys
        own_yo = {de(x) for x in forms if x != de(x)}
        for x in forms:
            if x != de(x):
                yo_words.add(x)
            elif not spelling_variant and x not in own_yo:
                e_words.add(x.lower())
    with open(STRESS, encoding="cp1251") as f:
        e_words.update(line.split("=", 1)[0] for line in f if "=" in line)
    e_words.update(ONE_SYLLABLE_E_WORDS)

    for w in AMBIGUOUS:
        assert w in yo_words and de(w) in e_words, w
    # The short forms of a participle keep «ё» only in the masculine («объяснён»): the
    # dictionary's «объяснёно», «порождёны» are said «объяснено», «порождены».
    def short_form_without_yo(w):
        return (w[-3:] in ("ёна", "ёно", "ёны") and w[:-1] + "ный" in yo_words)

    words = {}
    for w in yo_words:
        if de(w).lower() not in e_words and not short_form_without_yo(w):
            words[w] = None
    words.update(AMBIGUOUS)

    lines = [
        "# Words whose «ё» the reading restores: derived from aspell-ru (Copyright 1997-2008",
        "# Alexander I. Lebedev, BSD-3+RSDL; modified: see data/reading/README.md) by",
        "# scripts/make-yo-data.py. Each line: characters shared with the word before, the rest.",
    ]
    prev = ""
    for w in sorted(words):
        n = 0
        while n < min(len(w), len(prev)) and w[n] == prev[n]:
            n += 1
        rule = words[w]
        lines.append(f"{n}{w[n:]}" + (f" {rule}" if rule else ""))
        prev = w
    OUT.parent.mkdir(parents=True, exist_ok=True)
    tmp = OUT.with_suffix(".tmp")
    tmp.write_bytes(("\r\n".join(lines) + "\r\n").encode("cp1251"))
    tmp.replace(OUT)
    print(f"{OUT}: {len(words)} words, {len(AMBIGUOUS)} of them by rule, "
          f"{OUT.stat().st_size} bytes")


if __name__ == "__main__":
    main()
