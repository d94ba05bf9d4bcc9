; The smallest complete program: exit prints its message and ends with the
; given status.
; expect-stdout: hello, world
; expect-status: 3
.process main
    push "hello, world"
    push 3
    call_builtin exit
