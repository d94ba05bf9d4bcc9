; A game for the recorded session: every frame a pixel at the pointer in a
; colour made of the key code, the character, the modifier bits and the left
; button; Q (held) ends the run.
.set restore_type = 1
.process main
.again:
    push_global mouse
    push_global mouse+1
    push_global scan_code
    push_global ascii
    add
    push_global shift_state
    add
    push_global mouse+9
    push 100
    mul
    add
    call_builtin_drop put_pixel
    push 16
    call_builtin key
    jump_false .next
    push 0
    push 0
    call_builtin exit
.next:
    frame
    jump .again
