; A game error is reported with its number, the built-in's name and its
; text, two line feeds, and status 26. Filling the suppression list (127
; numbers) and adding one more is error 168.
; expect-stdout: Error 168 (ignore_error) Too many errors ignored (127 at most)
; expect-stdout:
; expect-status: 26
.global count
.process main
.fill:
    push count
    pre_inc
    call_builtin ignore_error
    pop
    jump .fill
