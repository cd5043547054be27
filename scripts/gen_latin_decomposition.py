#!/usr/bin/env python3
"""Writes the rows of src/speech/latin_decomposition.cpp: the canonical decomposition (NFD) of
every Latin letter with diacritics in U+00C0-U+024F and U+1E00-U+1EFF, from Python's own
Unicode tables. Usage: scripts/gen_latin_decomposition.py > rows.inc"""
import unicodedata

rows = []
for block in (range(0xC0, 0x250), range(0x1E00, 0x1F00)):
    for c in block:
        d = unicodedata.normalize("NFD", chr(c))
        if d != chr(c):
            rows.append((c, [ord(x) for x in d]))
line = ""
for c, d in rows:
    parts = ", ".join("0x%X" % x for x in d) + ", 0" * (3 - len(d))
    entry = "{0x%X, {%s}}," % (c, parts)
    if len(line) + len(entry) + 1 > 96:
        print("    " + line.rstrip())
        line = ""
    line += entry + " "
print("    " + line.rstrip())
