; A block from malloc is memory like the image: 1234 stored at its last cell
; reads back. Freed, its index is refused: reading it again ends the run with
; the error of an access outside the program's memory.
.global blk
.global string line[40]
.process main
    push blk
    push 1000
    call_builtin malloc
    store_pop
    push_global blk
    push 999
    add
    push 1234
    store_pop
    push_global blk
    push 999
    add
    load
    push 1234
    eq
    jump_false .wrong
    push_global blk
    call_builtin_drop free
    push_global blk
    push 999
    add
    load
    pop
    push line
    push "the freed block still reads"
    string_assign
    push 1
    call_builtin exit
.wrong:
    push line
    push "the block does not read back"
    string_assign
    push 1
    call_builtin exit
