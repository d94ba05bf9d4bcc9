; The example run by `make demo`: a main process creates three workers, puts
; one to sleep and wakes it again, kills the last one when the others have
; ended, and reports what happened through `exit`.
.global turns                       ; worker turns, counted by the workers
.global frames                      ; frames main has waited
.global long_one                    ; id of the worker that would run for ever
.global string line[120]

.process worker
    .private left
    private_skip
    params 1
    param_local left                ; frames to run
.turn:
    push turns
    pre_inc
    pop
    frame
    push_local_addr left
    pre_dec
    push 0
    gt
    jump_false .finished
    jump .turn
.finished:
    end

.process main
    push 3
    call_process worker
    pop
    push 5
    call_process worker
    pop
    push long_one
    push 1000000
    call_process worker
    store_pop
    push_global long_one            ; signal(long_one, 2): asleep
    push 2
    call_builtin_drop signal
    frame
    push_global long_one            ; signal(long_one, 1): awake again
    push 1
    call_builtin_drop signal
.wait:                              ; until only the long worker is left
    frame
    push frames
    pre_inc
    pop
    push worker
    call_builtin get_id             ; the first worker found...
    pop
    push worker
    call_builtin get_id             ; ...and a second one, if any
    push 0
    eq
    jump_false .wait
    push_global long_one            ; signal(long_one, 0): killed
    push 0
    call_builtin_drop signal
    frame
    push line
    push "demo: workers ran "
    string_assign
    push_global turns
    call_builtin itoa
    string_append
    push " turns in "
    string_append
    push_global frames
    call_builtin itoa
    string_append
    push " frames; all processes ended"
    string_append
    push 0
    call_builtin exit
