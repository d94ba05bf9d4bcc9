; A program kind above 1, once the flag bits are removed, is refused.
; expect-stdout: Error: Needs a QOR executable to load.
; expect-status: 26
.header h0 = 0x682
.process main
    push "ran"
    push 0
    call_builtin exit
