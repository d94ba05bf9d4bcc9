#!/usr/bin/env bash
# The demo game in a real window on a virtual X display: two screenshots
# (Control+Alt+P) a few seconds apart must each show many colours and must
# differ; Escape then ends the game with its closing line and status 0.
#   demo_test.sh QORA QGFX DEMO_DIR SCRATCH      (run under xvfb-run)
set -u
qora=$(realpath "$1") qgfx=$(realpath "$2") demo=$(realpath "$3") dir=$(realpath -m "$4")
here=$(dirname "$(realpath "$0")")
. "$here/common.sh"
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
for f in demo.qor demo.fpg small.fnt big.fnt coin.wav hit.wav zap.wav hum.wav song.ogg; do cp "$demo/$f" . || exit 1; done
export QORA_SKIP_SPLASH=1 QORA_SCALE=1
unset SDL_VIDEODRIVER
"$qora" demo.qor >stdout.txt 2>stderr.txt &
pid=$!
find_window
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"

# Control+Alt+P writes SNAPnnnn.PCX; sets $colours to the number of
# different colours in it (the pixels of the MAP that qgfx makes of it).
shot() {
    xdotool keydown --window "$win" ctrl alt p; sleep 0.3; xdotool keyup --window "$win" p alt ctrl
    for _ in $(seq 50); do [ -s "$1.PCX" ] && break; sleep 0.1; done
    [ -s "$1.PCX" ] || fail "Control+Alt+P wrote no $1.PCX"
    "$qgfx" convert "$1.PCX" "$1.map" || fail "$1.PCX is no picture qgfx reads"
    colours=$(tail -c $((320 * 200)) "$1.map" | od -An -v -tu1 -w1 | sort -u | wc -l)
    echo "$1: $colours colours"
    [ "$colours" -ge 24 ] || fail "$1.PCX shows only $colours colours"
}
sleep 3
shot SNAP0000
sleep 4
shot SNAP0001
cmp -s <(tail -c $((320 * 200)) SNAP0000.map) <(tail -c $((320 * 200)) SNAP0001.map) &&
    fail "the two screenshots four seconds apart show the same picture"

xdotool keydown --window "$win" Escape; sleep 0.3; xdotool keyup --window "$win" Escape
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Escape did not end the demo"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status, expected 0"
grep -q "^demo: score [0-9]* in [0-9]* frames$" stdout.txt || fail "the demo did not print its closing line"
echo "ok"
