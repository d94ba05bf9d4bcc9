; Scripted input (--input): each frame main reports what the game sees
; (scan_code, ascii, shift_state, key(30), mouse x, the right button,
; joystick button 2, joystick axis 1, joystick_enabled), then a '/'. The
; script, written by the setup line: frame 2 Shift held, A pressed (its
; character in capitals, the Shift bit); frame 3 both released; frame 4 A
; with a character above 127 and Caps Lock's bit given; frame 5 the pointer
; past the right edge (clamped) and the right button; frame 6 the joystick,
; which the script's joystick lines make present from the start. A quit
; line ends the run after its frame; a run without a script has no input
; and no joystick.
; setup: printf '%s\n' '# a comment line' '' '2 key down 42' '2 key down 30   # A' '3 key up 30' '3 key up 42' '4 key down 30 ascii 200 mod 0x40' '5 mouse 400 50' '5 button down 3' '6 joy button down 2' '6 joy axis 1 -32768' > script.txt
; command: "$QORA" --input script.txt "$QOR"
; expect-stdout: 0 0 0 0 160 0 0 0 1/ 30 65 2 1 160 0 0 0 1/ 0 0 0 0 160 0 0 0 1/ 30 200 64 1 160 0 0 0 1/ 0 0 64 1 319 1 0 0 1/ 0 0 64 1 319 1 1 -327 1/
; check: printf '2 button down 1\n3 quit\n9 key down 1\n' > quit.txt; "$QORA" --input quit.txt --hash quit_hash.txt "$QOR" > /dev/null; test $? -eq 26 && test "$(wc -l < quit_hash.txt)" -eq 3
; check: test "$("$QORA" --frames 7 "$QOR" | tail -n 1)" = "$(for i in 1 2 3 4 5 6; do printf '%s' '0 0 0 0 160 0 0 0 0/ '; done | sed 's/ $//')"
.include "report.inc"
.global turn

.process main
.again:
    push turn
    pre_inc
    push 7
    eq
    jump_false .report
    call_process done
.report:
    push_global scan_code
    call_process num
    pop
    push_global ascii
    call_process num
    pop
    push_global shift_state
    call_process num
    pop
    push 30
    call_builtin key
    call_process num
    pop
    push_global mouse
    call_process num
    pop
    push_global mouse+11
    call_process num
    pop
    push 2
    call_builtin get_joy_button
    call_process num
    pop
    push 1
    call_builtin get_joy_position
    call_process num
    pop
    push_global joystick_enabled
    call_process num
    pop
    push "/"
    call_process text
    pop
    frame
    jump .again
