; Recursive function calls: fib(N) as the compiler emits a function
;
;     function fib(n) if (n < 2) return n; end return fib(n - 1) + fib(n - 2); end
;     exit(itoa(fib(N)), 0);
;
; Every call creates the function's process (block, parameter, return).
; bench/interp/run changes N; keep the line's form.
.const N = 32

.function fib
    .private n
    private_skip
    params 1
    param_local n
    push_local n            ; if (n < 2) return n;
    push 2
    lt
    jump_false .recurse
    push_local n
    return
.recurse:
    push_local n            ; return fib(n - 1) + fib(n - 2);
    push 1
    sub
    call_process fib
    push_local n
    push 2
    sub
    call_process fib
    add
    return

.process main
    push N
    call_process fib
    call_builtin itoa
    push 0
    call_builtin exit
