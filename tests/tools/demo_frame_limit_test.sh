#!/usr/bin/env bash
# The demo's first argument ends the run after that many frames, odd or even
# (a limit is a number, not a truth value), headless and without pacing.
#   demo_frame_limit_test.sh QORA DEMO_DIR
set -u
qora=$(realpath "$1")
cd "$2" || exit 1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QORA_SKIP_SPLASH=1 QORA_UNPACED=1 QORA_QUIET=1
fail=0
for n in 90 45 2; do
    out=$(timeout 60 "$qora" demo.qor "$n" 2>/dev/null)
    [[ "$out" =~ ^demo:\ score\ [0-9]+\ in\ $n\ frames$ ]] || { echo "FAIL: limit $n: '$out'"; fail=1; }
done
exit $fail
