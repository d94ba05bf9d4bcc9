; Kind 1 with the trace, ignore-errors and demo bits loads normally, cell 0
; reads 1 and no error is ever reported: the 128th ignore_error would be
; error 168.
; expect-stdout: 1 0
.include "report.inc"
.global count
.header h0 = 0x681
.process main
.fill:
    push_global count
    call_builtin ignore_error
    pop
    push count
    pre_inc
    push 130
    lt
    jump_false .filled
    jump .fill
.filled:
    push_global program_kind
    call_process num
    pop
    push 0
    call_process num
    pop
    call_process done
