; A function that executes frame before returning makes its caller wait
; (across frames) and then gives it the returned value; a process called the
; same way lets its caller go on at once with the new process's id.
; Printed: the value main received, the frame in which it received it, and
; whether a plain process call came back in the same frame. The ticker has
; counted 2 when main resumes: main's block runs before the ticker's.
; expect-stdout: 42 2 1
.include "report.inc"
.global frames                ; counted by the ticker

.process ticker
    params 0
.tick:
    push frames
    pre_inc
    pop
    frame
    jump .tick

.function slow                ; frame, frame, then return 42
    params 0
    frame
    frame
    push 42
    return

.process idle
    params 0
    frame
    end

.process main
    call_process ticker
    pop
    call_process slow         ; main waits here
    call_process num
    pop
    push_global frames
    call_process num
    pop
    push_global frames
    call_process idle         ; a process: main goes on in the same frame
    pop
    push_global frames
    eq
    call_process num
    pop
    call_process done
