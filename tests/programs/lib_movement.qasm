; advance and x_advance move the running process; get_dist and get_angle
; measure to another process, and give 0 for an identifier that names none.
; Printed: own x and y after the moves, then distance and angle to the
; target, then both for the even identifier next to it.
; expect-stdout: 95 90 5 53130 0 0
.include "report.inc"
.global target_id

.process target
    params 0
    push_local_addr x
    push 98
    store_pop
    push_local_addr y
    push 86
    store_pop
.live:
    frame
    jump .live

.process main
    push_local_addr x
    push 100
    store_pop
    push_local_addr y
    push 100
    store_pop
    push_local_addr angle
    push 90000
    store_pop
    push 10
    call_builtin_drop advance      ; up: y = 90
    push 180000
    push 5
    call_builtin_drop x_advance    ; left: x = 95
    push_local x
    call_process num
    pop
    push_local y
    call_process num
    pop
    push target_id
    call_process target            ; at (98, 86): 3 right and 4 up
    store_pop
    push_global target_id
    call_builtin get_dist
    call_process num
    pop
    push_global target_id
    call_builtin get_angle
    call_process num
    pop
    push_global target_id
    push 1
    add
    call_builtin get_dist
    call_process num
    pop
    push_global target_id
    push 1
    add
    call_builtin get_angle
    call_process num
    pop
    call_process done
