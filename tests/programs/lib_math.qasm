; The mathematical, geometry and calculator built-ins from bytecode; the
; last number is 1 when the same seed repeats the same random number.
; expect-stdout: 4 1024 500 -2147483648 0 -5000 70 -100 46002 53130 3141 0 5 1
.include "report.inc"
.global r1

.process main
    push -16
    call_builtin sqrt         ; 4
    call_process num
    pop
    push 2
    push 10
    call_builtin pow          ; 1024
    call_process num
    pop
    push 30000
    call_builtin sin          ; 500
    call_process num
    pop
    push 270000
    call_builtin tan          ; saturated at the bottom of the range
    call_process num
    pop
    push 171
    call_builtin_drop ignore_error
    push 1001
    call_builtin asin         ; error 171 ignored: 0
    call_process num
    pop
    push 350000
    push 10000
    push 5000
    call_builtin near_angle   ; -5000
    call_process num
    pop
    push 45000
    push 100
    call_builtin get_distx    ; 70
    call_process num
    pop
    push 90000
    push 100
    call_builtin get_disty    ; -100: up is toward smaller y
    call_process num
    pop
    push 0
    push 0
    push 46003
    push 0
    call_builtin fget_dist    ; 46002
    call_process num
    pop
    push 0
    push 0
    push 3
    push -4
    call_builtin fget_angle   ; 53130
    call_process num
    pop
    push "pi * 1000"
    call_builtin calculate    ; 3141
    call_process num
    pop
    push "1 +"
    call_builtin calculate    ; 0
    call_process num
    pop
    push 5
    push 5
    call_builtin rand         ; 5
    call_process num
    pop
    push 7
    call_builtin_drop rand_seed
    push r1
    push 1
    push 1000000
    call_builtin rand
    store_pop
    push 7
    call_builtin_drop rand_seed
    push 1
    push 1000000
    call_builtin rand
    push_global r1
    eq
    call_process num          ; 1
    pop
    call_process done
