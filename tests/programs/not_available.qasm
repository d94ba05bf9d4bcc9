; A built-in whose subsystem is not built yet ends the run with a clear error.
; expect-contains: Error: the built-in start_mode7 is not available yet
; expect-status: 26
.process main
    push 0
    call_builtin start_mode7
    end
