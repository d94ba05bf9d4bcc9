; Creation cost: the main process makes COUNT processes in its first turn,
; by `clone` (KIND 1) or by `call_process` (KIND 0), then ends the run
; through `exit` with the number of live processes. Every new process only
; waits (frame) and never runs before the end. bench/clones/run changes
; COUNT and KIND; keep the two lines' form.
.const COUNT = 160000
.const KIND = 1

.process_limit COUNT + 2

.global made
.global string line[16]

.process main
    params 0
.again:
    push_global made        ; while (made < COUNT) create one; made++; end
    push COUNT
    lt
    jump_false .done
    push KIND
    jump_false .call
    clone .counted          ; the copy goes on after the instruction
.copy:
    frame
    jump .copy
.call:
    call_process worker
    pop
.counted:
    push made
    post_inc
    pop
    jump .again
.done:
    push line
    push_global made
    call_builtin itoa
    string_assign
    pop
    push line
    push 0
    call_builtin exit

.process worker
    params 0
.wait:
    frame
    jump .wait
