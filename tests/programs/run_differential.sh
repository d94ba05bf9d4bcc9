#!/usr/bin/env bash
# Runs one test program twice, through the plain interpreter and through the
# threaded form (QORA_TRANSLATE=0 and 1): both runs must meet the program's
# expectations (output, exit status, files) and end with the same memory
# image and stack (QORA_DUMP_IMAGE). Both run in the same folder, since the
# image holds the program's path.
#   run_differential.sh QASM QORA SOURCE SCRATCH
set -u
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(realpath -m "$4")
name=$(basename "$3" .qasm)
mkdir -p "$scratch"
fail=0
for mode in 0 1; do
    rm -f "$scratch/$name.image.$mode"
    if ! QORA_TRANSLATE=$mode QORA_DUMP_IMAGE="$scratch/$name.image.$mode" \
        "$here/run_program_test.sh" "$1" "$2" "$3" "$scratch/run"; then
        echo "FAIL: the run with QORA_TRANSLATE=$mode"
        fail=1
    fi
done
a=$scratch/$name.image.0 b=$scratch/$name.image.1
# A program that says so (`; differential: expectations only`, for runs a
# signal ends at an arbitrary point) is compared by its expectations only;
# so is one whose final image differs between two plain runs (a built-in
# whose result depends on more than its input, such as the order a sort
# leaves equal keys in).
if grep -q '^; differential: expectations only' "$3"; then
    a=$b
elif [ -e "$a" ]; then
    QORA_TRANSLATE=0 QORA_DUMP_IMAGE="$scratch/$name.image.again" \
        "$here/run_program_test.sh" "$1" "$2" "$3" "$scratch/run" >/dev/null
    if ! cmp -s "$a" "$scratch/$name.image.again"; then
        echo "note: two plain runs end with different images; images not compared"
        a=$b
    fi
fi
if [ -e "$a" ] || [ -e "$b" ]; then
    if ! cmp -s "$a" "$b"; then
        echo "FAIL: the memory images differ (cell: plain / translated)"
        cmp -l "$a" "$b" 2>&1 | head -n 8 | while read -r byte x y; do
            [[ $byte =~ ^[0-9]+$ ]] && echo "  byte $byte (cell $(((byte - 1) / 4))): $x / $y" || echo "  $byte $x $y"
        done
        fail=1
    fi
fi
exit $fail
