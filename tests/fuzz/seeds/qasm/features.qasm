; features.qasm: most declaration forms in one program. main starts three
; "ball" processes, counts them with get_id, sums bytes and 16-bit values,
; builds a text and ends with exit("balls 3 bytes 10 halves 70000", 0).
.kind long
.flags trace
.process_limit 16
.const BALLS = 3

.global count
.global byte bytes[] = 1, 2, 3, 4
.global half halves[4] = 10000, 60000
.global int table[BALLS] = 100, 200, 300
.global string result[60]

.local speed = 4                     ; public local of every process
.local string label[7] = "ball"
.template size = 50                  ; every process starts at half size
.set restore_type = 1

.process main
    .private i
    .private sum
    private_skip
.spawn:                              ; for i = 0 .. BALLS-1: ball(table[i])
    push_local i
    push BALLS
    lt
    jump_false .count
    push table
    push_local i
    index_k 1
    load
    call_process ball
    pop
    push_local_addr i
    post_inc
    pop
    jump .spawn
.count:                              ; count = number of ball processes
    push ball
    call_builtin get_id
    jump_false .sums
    push count
    pre_inc
    pop
    jump .count
.sums:                               ; sum = bytes[0] + .. + bytes[3]
    push_local_addr sum
    push bytes
    push 0
    load_8
    push bytes
    push 1
    load_8
    add
    push bytes
    push 2
    load_8
    add
    push bytes
    push 3
    load_8
    add
    store_pop
    push result
    push "balls "
    string_assign
    push_global count
    call_builtin itoa
    string_append
    push " bytes "
    string_append
    push_local sum
    call_builtin itoa
    string_append
    push " halves "
    string_append
    push halves
    push 0
    load_16
    push halves
    push 1
    load_16
    add
    call_builtin itoa
    string_append
    push 0
    call_builtin exit

.process ball                        ; ball(x): sits still until the end
    params 1
    param_local x
.wait:
    frame
    jump .wait
