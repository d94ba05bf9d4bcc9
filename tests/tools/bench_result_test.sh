#!/usr/bin/env bash
# The benchmarks' reading of a qora run's output (bench/common/result.sh):
# the result line is found behind the run-time's own trace lines, whichever
# of them this machine's mixer prints; then once on a real run.
#   bench_result_test.sh SOURCE_DIR QORA QASM WORK
set -u
src=$1 qora=$2 qasm=$3 work=$4
. "$src/bench/common/result.sh"
mkdir -p "$work" && cd "$work" || exit 1
fail=0
check() {   # WHAT EXPECTED FILE
    local got
    got=$(qora_result "$3")
    [ "$got" = "$2" ] || { echo "FAIL: $1: expected '$2', got '$got'"; fail=1; }
}
# what | output before the result 42 | output after it
cases=(
    "key set-up only|SDL KEY INIT\n|"
    "mixer complaint and decoders|SDL KEY INIT\nMix_Init error: Mixer not built with MP3 support\nFLAC MOD OGG \n|"
    "no decoders|SDL KEY INIT\nNone\n|"
    "file lookups|SDL KEY INIT\nqorz open file: a.dat\nfailed to load a.dat\n|"
    "quiet run||"
    "result with a line feed|SDL KEY INIT\n|\n"
)
for c in "${cases[@]}"; do
    IFS='|' read -r what before after <<<"$c"
    printf "${before}42${after}" >out.txt
    check "$what" 42 out.txt
done
printf '.process main\n    push "1234"\n    push 0\n    call_builtin exit\n' >result.qasm
"$qasm" result.qasm -o result.qor || exit 1
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QORA_SKIP_SPLASH=1 "$qora" result.qor >run.txt 2>/dev/null
check "a real run" 1234 run.txt
exit $fail
