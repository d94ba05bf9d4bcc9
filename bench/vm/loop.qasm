; Counting loop, as the compiler emits it for the main process
;
;     globals: sum, i
;     while (i < ITERATIONS) { sum += i & 7; i++; }
;     exit(itoa(sum), 0);
;
; Fourteen instructions per iteration (push_global, push, lt, jump_false,
; push, push_global, push, and, add_to, pop, push, post_inc, pop, jump).
; Ends with the sum through `exit`. bench/vm/run changes ITERATIONS for the
; instruction counts; keep the line's form.
.const ITERATIONS = 100000000

.global sum
.global i

.process main
.loop:
    push_global i           ; while (i < ITERATIONS)
    push ITERATIONS
    lt
    jump_false .done
    push sum                ; sum += i & 7;
    push_global i
    push 7
    and
    add_to
    pop
    push i                  ; i++;
    post_inc
    pop
    jump .loop
.done:
    push_global sum         ; exit(itoa(sum), 0);
    call_builtin itoa
    push 0
    call_builtin exit
