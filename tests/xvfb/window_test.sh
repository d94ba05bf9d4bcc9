#!/usr/bin/env bash
# Runs qora for real in a window on a virtual X display: the window opens at
# the scaled game size, Control+Alt+P writes SNAP0000.PCX holding the frame,
# and Control+Escape ends the run with status 26.
#   window_test.sh QASM QORA SCRATCH      (run under xvfb-run)
set -u
qasm=$(realpath "$1") qora=$(realpath "$2") dir=$(realpath -m "$3")
here=$(dirname "$(realpath "$0")")
. "$here/common.sh"
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
"$qasm" "$here/idle.qasm" -o idle.qor || { echo "FAIL: idle.qasm does not assemble"; exit 1; }
export QORA_SKIP_SPLASH=1 QORA_SCALE=2
unset SDL_VIDEODRIVER
"$qora" idle.qor >stdout.txt 2>stderr.txt &
pid=$!
find_window
geometry=$(xdotool getwindowgeometry "$win")
echo "$geometry"
echo "$geometry" | grep -q 'Geometry: 640x400' || fail "the window is not 640x400 (320x200 at scale 2)"

xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
xdotool keydown --window "$win" ctrl alt p; sleep 0.3; xdotool keyup --window "$win" p alt ctrl
for _ in $(seq 50); do [ -s SNAP0000.PCX ] && break; sleep 0.1; done
[ -s SNAP0000.PCX ] || fail "Control+Alt+P wrote no SNAP0000.PCX"
size=$(stat -c %s SNAP0000.PCX)
# 128-byte header, 200 rows of zeros as runs of 63, 63, 63, 63, 63, 5
# (two bytes each), the separator and the palette.
[ "$size" -eq $((128 + 200 * 12 + 1 + 768)) ] || fail "SNAP0000.PCX is $size bytes, not the black 320x200 frame"
head -c 1 SNAP0000.PCX | od -An -tu1 | grep -q 10 || fail "SNAP0000.PCX has no PCX header"
[ ! -e SNAP0001.PCX ] || fail "one press wrote two screenshots"

xdotool keydown --window "$win" ctrl Escape; sleep 0.3; xdotool keyup --window "$win" Escape ctrl
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Control+Escape did not end the run"
wait "$pid"
status=$?
[ "$status" -eq 26 ] || fail "exit status $status, expected 26"
grep -q "Set mode: 320,200" videoout.txt || fail "the video log lacks the mode"
grep -q "^SDL 1.2" videoout.txt || fail "the video log lacks the SDL versions"
echo "ok"
