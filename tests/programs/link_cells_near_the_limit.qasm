; A process that stores 2147483647 into its own caller cell and then yields:
; the run ends with the memory error naming the cell that value reaches
; (2147483647 + 7, the caller's code position), not a cell found by
; wrapping round.
; expect-contains: memory access outside the program's memory (cell 2147483654)
; expect-status: 26
.process main
    call_process child
    pop
    push "not reached"
    push 0
    call_builtin exit

.process child
    params 0
    push_local_addr caller
    push 0x7FFFFFFF
    store_pop
    frame
    end
