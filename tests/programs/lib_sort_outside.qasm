; sort refuses a table that does not lie inside the program's memory: the
; run ends with status 26 and a message naming the problem, and nothing is
; read or written outside.
; expect-contains: Error: the table given to sort does not lie inside the program's memory
; expect-status: 26
.process main
    push 0x7FFFFF00
    push 4
    push 100
    push 0
    push 0
    push 0
    call_builtin_drop sort
    push "not reached"
    push 0
    call_builtin exit
