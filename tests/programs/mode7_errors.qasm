; start_mode7 with both graphic codes 0 names no graphic: error 132.
; expect-contains: Error 132 (start_mode7)
; expect-status: 26
.process main
    push 0
    push 0
    push 0
    push 0
    push 0
    push 100
    call_builtin start_mode7
    end
