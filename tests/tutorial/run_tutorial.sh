#!/usr/bin/env bash
# Runs docs/tutorial.md as a reader would: copies the demo's pictures and
# sound into a scratch folder, runs the tutorial's commands, writes out every
# listing that follows a "<!-- listing: NAME -->" marker and runs the
# commands that follow each "<!-- run: NAME, ... -->" marker, headless.
# A run marker says "runs until closed" (the game must still be running,
# without an error, after a few seconds of frames) or "ends with: TEXT" (the
# game must end by itself with status 0, printing TEXT). Each program's fifth
# frame, captured by a deterministic run, must also show its graphics: at
# least 100 pixels that are not colour 0.
#   run_tutorial.sh QASM QORA QGFX DEMO_DIR TUTORIAL SCRATCH
set -u
qasm=$(realpath "$1") qora=$(realpath "$2") qgfx=$(realpath "$3") demo=$(realpath "$4")
doc=$(realpath "$5") dir=$(realpath -m "$6")
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$dir" && mkdir -p "$dir/bin" && cd "$dir" || exit 1
ln -s "$qasm" bin/qasm && ln -s "$qgfx" bin/qgfx || exit 1
# qora runs headless and unpaced; a game that runs until closed is stopped.
cat > bin/qora <<QORA
#!/usr/bin/env bash
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QORA_SKIP_SPLASH=1 QORA_UNPACED=1
exec timeout 3 "$qora" "\$@"
QORA
chmod +x bin/qora
export PATH="$dir/bin:$PATH"
for f in ship.png enemy.png sky.png coin.wav; do cp "$demo/$f" . || fail "the demo's $f is missing"; done

# The code block after the line MARKER (exactly), as text.
block() {
    awk -v marker="$1" '
        $0 == marker { found = 1; next }
        found == 1 && /^```/ { found = 2; next }
        found == 2 && /^```/ { exit }
        found == 2 { print }' "$doc"
}
commands=$(block "<!-- commands -->")
[ -n "$commands" ] || fail "the tutorial has no commands block"
bash -e -c "$commands" || fail "the tutorial's commands failed:
$commands"

listings=$(sed -n 's/^<!-- listing: \(.*\) -->$/\1/p' "$doc")
[ -n "$listings" ] || fail "the tutorial has no listings"
for name in $listings; do
    block "<!-- listing: $name -->" > "$name"
    [ -s "$name" ] || fail "the listing $name is empty"
done

runs=0
while IFS= read -r marker; do
    run_args=${marker#<!-- run: }
    run_args=${run_args% -->}
    name=${run_args%%,*}
    expect=${run_args#*, }
    [ -e "$name" ] || fail "a run of $name, which no listing writes"
    out=$(bash -c "$(block "$marker")" 2>&1)
    status=$?
    if grep -q "Error" <<< "$out"; then fail "$name: $out"; fi
    case "$expect" in
    "runs until closed")
        [ "$status" -eq 124 ] || fail "$name ended by itself (status $status):
$out" ;;
    "ends with: "*)
        text=${expect#ends with: }
        [ "$status" -eq 0 ] || fail "$name: status $status, expected 0:
$out"
        grep -qxF "$text" <<< "$out" || fail "$name did not print '$text':
$out" ;;
    *) fail "unknown expectation '$expect' for $name" ;;
    esac
    rm -rf capture
    "$qora" --frames 5 --capture capture --capture-every 5 "${name%.qasm}.qor" >/dev/null 2>&1
    [ -s capture/000005.png ] || fail "$name: no fifth frame was captured"
    qgfx convert capture/000005.png capture/frame.map || fail "$name: the capture is no picture qgfx reads"
    drawn=$(tail -c $((320 * 200)) capture/frame.map | tr -d '\000' | wc -c)
    [ "$drawn" -ge 100 ] || fail "$name: the fifth frame shows only $drawn pixels that are not colour 0"
    echo "$name: $expect, $drawn pixels drawn: ok"
    runs=$((runs + 1))
done < <(grep '^<!-- run: .* -->$' "$doc")
[ "$runs" -gt 0 ] || fail "the tutorial runs no listing"
for name in $listings; do
    grep -q "^<!-- run: $name," "$doc" || fail "the listing $name is never run"
done
echo "ok"
