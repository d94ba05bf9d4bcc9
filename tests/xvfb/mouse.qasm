; Waits for the left mouse button, then ends with the pointer's position in
; game pixels: "x y".
.global string line[40]
.process main
.wait:
    frame
    push_global mouse+9
    jump_false .wait
    push line
    push_global mouse
    call_builtin itoa
    string_assign
    push ' '
    string_append
    push_global mouse+1
    call_builtin itoa
    string_append
    push 0
    call_builtin exit
