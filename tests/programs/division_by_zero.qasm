; A quotient by zero ends the run with a clear error naming the instruction.
; expect-contains: Error: division by zero, in the instruction at code cell
; expect-status: 26
.global zero
.process main
    push 7
    push_global zero
    quot
    end
