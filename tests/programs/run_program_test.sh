#!/usr/bin/env bash
# Runs one test program: assembles it, runs it through qora in a scratch
# directory and checks its output and exit status against the expectations
# written in its leading comment lines (see README.md beside this script).
#   run_program_test.sh QASM QORA SOURCE SCRATCH
set -u
qasm=$(realpath "$1") qora=$(realpath "$2") src=$(realpath "$3") scratch=$(realpath -m "$4")
name=$(basename "$src" .qasm)
dir="$scratch/$name"
rm -rf "$dir" && mkdir -p "$dir"

directive() { sed -n "s/^; $1: \{0,1\}//p" "$src"; }

export QOR="$dir/$name.qor" QORA="$qora" QASM="$qasm" SRCDIR=$(dirname "$src")
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QORA_SKIP_SPLASH=1
if ! "$qasm" "$src" -o "$QOR"; then
    echo "FAIL: $src does not assemble"
    exit 1
fi

cd "$dir" || exit 1
while IFS= read -r line; do
    [ -n "$line" ] && { bash -c "$line" || { echo "FAIL: setup step failed: $line"; exit 1; }; }
done < <(directive setup)

expected_status=$(directive expect-status | tail -n 1)
expected_status=${expected_status:-0}
command=$(directive command | tail -n 1)
args=$(directive args | tail -n 1)
if [ -z "$command" ]; then
    command="\"\$QORA\" \"\$QOR\" $args"
fi
actual=$(timeout -k 10 60 bash -c "$command" 2>"$dir/stderr.txt"; echo "~$?")
status=${actual##*~}
actual=${actual%~*}
actual=${actual#SDL KEY INIT$'\n'}   # the keyboard start-up line comes first in every run
# Then the sound start-up: the mixer's list of decoders (which depends on how
# the machine's mixer was built), after a line about the missing ones.
[[ "$actual" == "Mix_Init error: "*$'\n'* ]] && actual=${actual#*$'\n'}
decoders=${actual%%$'\n'*}
[[ "$actual" == *$'\n'* && "$decoders" =~ ^(None|((FLAC|MOD|MP3|OGG|FLUIDSYNTH)\ )+)$ ]] && actual=${actual#*$'\n'}

fail=0
if [ "$status" != "$expected_status" ]; then
    echo "FAIL: exit status $status, expected $expected_status"
    fail=1
fi
if grep -q -E '^; expect-stdout(-end)?:' "$src" || grep -q '^; expect-empty-stdout' "$src"; then
    expected=""
    while IFS= read -r line; do
        case "$line" in
            "; expect-stdout: "*) expected+="${line#; expect-stdout: }"$'\n' ;;
            "; expect-stdout:") expected+=$'\n' ;;
            "; expect-stdout-end: "*) expected+="${line#; expect-stdout-end: }" ;;
        esac
    done < "$src"
    if [ "$actual" != "$expected" ]; then
        echo "FAIL: standard output differs"
        echo "--- expected"; printf '%s' "$expected" | cat -A
        echo "--- actual"; printf '%s' "$actual" | cat -A
        fail=1
    fi
fi
while IFS= read -r needle; do
    [ -z "$needle" ] && continue
    if [[ "$actual" != *"$needle"* ]]; then
        echo "FAIL: output lacks: $needle"
        fail=1
    fi
done < <(directive expect-contains)
while IFS= read -r line; do
    [ -n "$line" ] && { bash -c "$line" || { echo "FAIL: check failed: $line"; fail=1; }; }
done < <(directive check)
if [ $fail -ne 0 ]; then
    echo "--- stdout"; printf '%s\n' "$actual"
    echo "--- stderr"; cat "$dir/stderr.txt"
fi
exit $fail
