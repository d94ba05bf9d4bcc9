#!/usr/bin/env bash
# A session played through the real window (X events made by xdotool) and
# recorded with --record replays with --input to the same hash file; the
# recording holds the keys, the characters and the mouse as the game saw them.
#   record_test.sh QASM QORA SCRATCH      (run under xvfb-run)
set -u
qasm=$(realpath "$1") qora=$(realpath "$2") dir=$(realpath -m "$3")
here=$(dirname "$(realpath "$0")")
. "$here/common.sh"
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
"$qasm" "$here/record.qasm" -o record.qor || { echo "FAIL: record.qasm does not assemble"; exit 1; }
unset SDL_VIDEODRIVER
export QORA_SCALE=1

QORA_SCALE=1 "$qora" --record session.txt --hash live.txt record.qor >stdout.txt 2>stderr.txt &
pid=$!
find_window
xdotool mousemove --window "$win" 40 30; sleep 0.2
xdotool mousedown 1; sleep 0.2; xdotool mousemove --window "$win" 60 35; sleep 0.2; xdotool mouseup 1
xdotool type --delay 150 'aB'
sleep 0.2
xdotool keydown q; sleep 0.3; xdotool keyup q
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Q did not end the recorded run"
wait "$pid"

grep -q ' mouse 40 30$' session.txt || fail "no mouse motion to (40, 30) recorded"
grep -q ' button down 1$' session.txt || fail "no button press recorded"
grep -q ' key down 30$' session.txt || fail "no A (key 30, character a) recorded"
grep -q ' key down 42$' session.txt || fail "no left Shift recorded"
grep -q ' key down 48$' session.txt || fail "no B (key 48) recorded"
grep -q ' key down 16$' session.txt || fail "no Q recorded"
tail -n 1 session.txt | grep -Eq '^[0-9]+ quit$' || fail "the recording does not end with quit"
[ -s live.txt ] || fail "the session wrote no hashes"

SDL_VIDEODRIVER=dummy "$qora" --input session.txt --hash replay.txt record.qor >/dev/null 2>>stderr.txt
cmp -s live.txt replay.txt || { diff live.txt replay.txt | head; cat session.txt; fail "the replay's frames differ"; }
SDL_VIDEODRIVER=dummy "$qora" --frames "$(wc -l < live.txt)" --hash still.txt record.qor >/dev/null 2>&1
cmp -s live.txt still.txt && fail "the session's input left no trace in its frames"
echo "record and replay: ok ($(wc -l < live.txt) frames)"
