; Start-up of the run-time: loads, starts and exits at once. Its time is
; subtracted from the other programs' times.
.process main
    push "0"
    push 0
    call_builtin exit
