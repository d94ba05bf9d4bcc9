; A quiet run (--quiet before the program file, or QORA_QUIET=1) leaves out
; the run-time's own trace lines on standard output: the keyboard and sound
; start-up and the file lookups of `load`. The game's output stays, and the
; option is not one of the game's arguments. Without it the lines are there.
; args: x
; expect-contains: loading data from: nothing.dat
; expect-contains: failed to load
; expect-contains: 0 2 x
; check: out=$("$QORA" --quiet "$QOR" x); test $? -eq 0 && test "$out" = "0 2 x"
; check: out=$(QORA_QUIET=1 "$QORA" "$QOR" x); test $? -eq 0 && test "$out" = "0 2 x"
; check: out=$(QORA_QUIET=0 "$QORA" "$QOR" x); grep -qx "SDL KEY INIT" <<< "$out"
; check: out=$("$QORA" --quiet "$QOR" --quiet); test "$out" = "0 2 --quiet"
.include "report.inc"
.global data[16]
.process main
    push "nothing.dat"
    push data
    call_builtin load
    call_process num
    pop
    push_global argc
    call_process num
    pop
    push ' '
    call_process text
    pop
    push_global argv+1
    call_process text
    pop
    call_process done
