; A string built-in that meets a destination without a string header
; reports error 164 with its name and ends the run with status 26.
; expect-stdout: Error 164 (strcpy) Not a string variable
; expect-stdout:
; expect-status: 26
.global plain[4]

.process main
    push plain+1
    push "text"
    call_builtin strcpy
    push 0
    call_builtin exit
