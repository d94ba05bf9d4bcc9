; sort from bytecode: records of two cells (a key and a payload), sorted by
; the key both ways; then a shuffle, which keeps every record.
; Printed: the payloads ascending, descending, then the sum of the keys
; after the shuffle.
; expect-stdout: 10 20 30 40 40 30 20 10 10
.include "report.inc"
.global table[] = 3, 30, 1, 10, 4, 40, 2, 20
.global i

.function payloads            ; prints the four payloads
    params 0
    push i
    push 0
    store_pop
.next:
    push_global i
    push 4
    lt
    jump_false .printed
    push table+1
    push_global i
    push 2
    mul
    add
    load
    call_process num
    pop
    push i
    pre_inc
    pop
    jump .next
.printed:
    push 0
    return

.process main
    push table
    push 2
    push 4
    push 0                    ; key in cell 0
    push 0                    ; integer keys
    push 0                    ; ascending
    call_builtin_drop sort
    call_process payloads
    pop
    push table
    push 2
    push 4
    push 0
    push 0
    push 1                    ; descending
    call_builtin_drop sort
    call_process payloads
    pop
    push table
    push 2
    push 4
    push 0
    push 0
    push 7                    ; shuffled
    call_builtin_drop sort
    push_global table
    push_global table+2
    add
    push_global table+4
    add
    push_global table+6
    add
    call_process num
    pop
    call_process done
