; When the last process ends the run ends by itself with status 26, silently.
; expect-empty-stdout
; expect-status: 26
.process main
    frame
    frame
    end
