; clone: the copy starts after the instruction, in the same frame (its block
; lies after the scan position), and the original continues at the operand.
; frame_n 50 gives two turns a frame; frame_n 300 one turn every three frames.
; Printed: the clone's and the original's turns after three frames at 50 %,
; then the turns of a process at 300 % seen six frames after it started.
; expect-stdout: 6 6 2
.include "report.inc"
.global original_turns
.global clone_turns
.global slow_turns

.process slow
    params 0
.again:
    push slow_turns
    pre_inc
    pop
    push 300
    frame_n
    jump .again

.process main
    clone .original
.copy:                        ; the clone runs here
    push clone_turns
    pre_inc
    pop
    push 50
    frame_n
    jump .copy
.original:
    push original_turns
    pre_inc
    push 6
    lt
    jump_false .counted
    push 50
    frame_n
    jump .original
.counted:
    frame                     ; the clone takes its last two turns of frame 3
    push_global clone_turns
    call_process num
    pop
    push_global original_turns
    call_process num
    pop
    call_process slow         ; its first turn, inside main's
    pop
    frame
    frame
    frame
    frame
    frame
    frame
    push_global slow_turns
    call_process num
    pop
    call_process done
