; signal on a process with a value of 100 or more reaches its whole subtree;
; by type it reaches every process of that type. Killed processes are
; removed at the next frame start and their children go to the init process.
; Printed: live processes after each step (get_id counts), then the status
; of a grandchild whose parent was killed alone, and its new parent's id
; compared with the init process (the parent of main).
; expect-stdout: 4 2 3 1
.include "report.inc"
.global pa                    ; a parent
.global kid                   ; its child
.global n

.process leaf
    params 0
.live:
    frame
    jump .live

.process branch               ; creates one leaf, then lives on
    params 0
    push kid
    call_process leaf
    store_pop
.live:
    frame
    jump .live

.function count               ; number of leaf and branch processes alive
    params 0
    push n
    push 0
    store_pop
.leaves:
    push leaf
    call_builtin get_id
    jump_false .branches
    push n
    pre_inc
    pop
    jump .leaves
.branches:
    push branch
    call_builtin get_id
    jump_false .counted
    push n
    pre_inc
    pop
    jump .branches
.counted:
    push_global n
    return

.process main
    push pa
    call_process branch       ; branch 1 with a leaf
    store_pop
    call_process branch       ; branch 2 with a leaf
    pop
    call_process count
    call_process num          ; 4
    pop
    push_global pa            ; kill branch 1 and its leaf
    push 100
    call_builtin_drop signal
    frame
    call_process count
    call_process num          ; 2
    pop
    push pa                   ; a new branch 1 with a leaf...
    call_process branch
    store_pop
    push_global pa            ; ...and kill only the branch
    push 0
    call_builtin_drop signal
    frame
    call_process count
    call_process num          ; 3: branch 2, its leaf, the orphan
    pop
    push_global kid           ; the orphan's parent...
    field_k parent
    push_local parent         ; ...is main's parent, the init process
    eq
    call_process num
    pop
    call_process done
