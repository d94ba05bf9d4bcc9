#!/usr/bin/env bash
# The mouse record holds game pixels whatever the window's scale factor: a
# click at the place of game pixel (100, 50) reads 100 50 at scales 1, 2, 3.
# (Full screen is not checked here: without a window manager the virtual
# display does not give the window the screen's size.)
#   mouse_test.sh QASM QORA SCRATCH      (run under xvfb-run, 1280x1024 screen)
set -u
qasm=$(realpath "$1") qora=$(realpath "$2") dir=$(realpath -m "$3")
here=$(dirname "$(realpath "$0")")
. "$here/common.sh"
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
"$qasm" "$here/mouse.qasm" -o mouse.qor || { echo "FAIL: mouse.qasm does not assemble"; exit 1; }
export QORA_SKIP_SPLASH=1
unset SDL_VIDEODRIVER

# Starts qora at a scale, waits for its window; sets $pid and $win.
start() {
    QORA_SCALE=$1 "$qora" mouse.qor >stdout.txt 2>stderr.txt &
    pid=$!
    find_window "at scale $1"
}
# Waits for the run to end and checks the line it printed. (A button is held
# for a while: a press and release within one frame leaves no trace.)
finish() {
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "$1: the click did not end the run"
    wait "$pid"
    got=$(grep -v -E '^(SDL KEY INIT|Mix_Init error: .*|None|((FLAC|MOD|MP3|OGG|FLUIDSYNTH) )+)$' stdout.txt)
    [ "$got" = "100 50" ] || fail "$1: the game read '$got', expected '100 50'"
    echo "$1: ok"
}

for scale in 1 2 3; do
    start "$scale"
    xdotool getwindowgeometry "$win" | grep -q "Geometry: $((320 * scale))x$((200 * scale))" \
        || fail "scale $scale: the window is not $((320 * scale))x$((200 * scale))"
    # The middle of game pixel (100, 50) in window pixels.
    xdotool mousemove --window "$win" $((100 * scale + scale / 2)) $((50 * scale + scale / 2))
    sleep 0.3
    xdotool mousedown 1; sleep 0.3; xdotool mouseup 1
    finish "scale $scale"
done
