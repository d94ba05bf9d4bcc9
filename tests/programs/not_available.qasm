; A built-in whose subsystem is not built yet ends the run with a clear error.
; expect-contains: Error: the built-in load_fnt is not available yet
; expect-status: 26
.process main
    push "game.fnt"
    call_builtin load_fnt
    end
