; ignore_error(168) first: the overflowing call is not reported and the
; built-in completes with its result 0.
; expect-stdout: 0
.include "report.inc"
.global count
.process main
    push 168
    call_builtin_drop ignore_error
.fill:
    push count
    pre_inc
    push 1000
    add
    call_builtin ignore_error
    push_global count
    push 200
    lt
    jump_false .filled
    pop
    jump .fill
.filled:
    call_process num
    pop
    call_process done
