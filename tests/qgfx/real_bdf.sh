#!/usr/bin/env bash
# qgfx on a real BDF font: the 6x13 fixed font of xfonts-base, turned back
# into BDF by pcf2bdf, made into an FNT, listed and drawn as a sheet.
set -euo pipefail
qgfx=$1
work=$2
pcf=/usr/share/fonts/X11/misc/6x13-ISO8859-1.pcf.gz
mkdir -p "$work"
zcat "$pcf" > "$work/6x13.pcf"
pcf2bdf -o "$work/6x13.bdf" "$work/6x13.pcf"
"$qgfx" convert "$work/6x13.bdf" "$work/6x13.fnt"
"$qgfx" --list "$work/6x13.fnt" > "$work/list.txt"
# ISO 8859-1 has 191 printable characters; the font has more (line drawing).
count=$(sed -n 's/.*FNT font, \([0-9]*\) glyphs/\1/p' "$work/list.txt")
[ "$count" -ge 191 ] || { echo "only $count glyphs"; exit 1; }
# 'A' is 6 wide (the advance), 'M' too: a fixed font.
grep -Eq '^  65  A  6 x [0-9]+  offset [0-9]+$' "$work/list.txt" || { echo "no 6-wide A"; cat "$work/list.txt"; exit 1; }
"$qgfx" convert "$work/6x13.fnt" "$work/sheet.png"
# The sheet reads back as a glyph grid.
"$qgfx" convert "$work/sheet.png" "$work/back.fnt"
"$qgfx" --list "$work/back.fnt" > "$work/back.txt"
grep -q 'FNT font' "$work/back.txt"
echo ok
