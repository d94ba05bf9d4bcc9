; The appended form: the run-time's executable with the program, an empty
; data archive and the trailer (A, B, "DX") appended runs the program by
; itself; the game's arguments are the user's own (argc 2 here). Started
; without arguments from a folder with a "resources" subfolder it changes
; into it and still finds itself. Error texts are still found, just before
; the appended program. A run-time that ends in "DX" with A = 0 carries no
; program and runs the one named on its command line.
; setup: cp "$QORA" game && cat "$QOR" >> game && perl -e 'print pack("VV", -s $ARGV[0], 0), "DX"' "$QOR" >> game && chmod +x game
; setup: cp "$QORA" plain && perl -e 'print pack("VV", 0, 0), "DX"' >> plain && chmod +x plain
; setup: mkdir -p resources
; command: ./game first second
; expect-stdout: 2 first second
; check: out=$(./game | tail -n 1); test "$out" = "0 "
; check: out=$(./plain "$QOR" a | tail -n 1); test "$out" = "2 $QOR a"
; check: out=$(./game 168); test $? -eq 26 && test "$(printf '%s\n' "$out" | tail -n 1)" = "Error 168 (ignore_error) Too many errors ignored (127 at most)"
.include "report.inc"
.global count
.process main
    push_global argc
    push 1
    eq
    jump_false .report
    push_global argv
    push "168"
    string_eq
    jump_false .report
.fill:                        ; "168": overflow the suppression list
    push count
    pre_inc
    call_builtin_drop ignore_error
    jump .fill
.report:
    push_global argc
    call_process num
    pop
    push ' '
    call_process text
    pop
    push_global argv
    call_process text
    pop
    push_global argc
    push 2
    lt
    jump_false .second
    call_process done
.second:
    push ' '
    call_process text
    pop
    push_global argv+1
    call_process text
    pop
    call_process done
