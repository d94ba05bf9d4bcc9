; The worked example of docs/qasm.md, "Writing processes and functions":
; the lines below the expectations are the example as the guide shows it.
; expect-stdout: 7 1 1
; A worker process, a function that waits, and a signal.
.include "report.inc"
.global turns                 ; the worker's turns so far
.global worker_id

.process worker               ; worker(): one turn a frame, until killed
    params 0
.again:
    push turns
    pre_inc
    pop
    frame
    jump .again

.function add_later           ; add_later(a, b): waits one frame, then a + b
    .private a
    .private b
    private_skip
    params 2
    param_local a
    param_local b
    frame
    push_local a
    push_local b
    add
    return

.process main
    push worker_id
    call_process worker       ; runs the worker's first turn; leaves its id
    store_pop
    push 3
    push 4
    call_process add_later    ; main waits until the function returns
    call_process num          ; prints 7
    pop
    push_global turns
    call_process num          ; the worker's turns when main went on
    pop
    push_global worker_id
    push 0
    call_builtin signal       ; kill the worker: the result is its id
    push_global worker_id
    eq
    call_process num          ; prints 1
    pop
    call_process done
