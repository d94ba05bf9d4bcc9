; Number to text and an append, N times:
;
;     while (i < N) s = itoa(i); s += "!"; i++; end
;     exit(s, 0);
;
; Prints the last text. bench/interp/run changes N; keep the line's form.
.const N = 20000000

.global string s[31]
.global i

.process main
.loop:
    push_global i           ; while (i < N)
    push N
    lt
    jump_false .done
    push s                  ; s = itoa(i);
    push_global i
    call_builtin itoa
    string_assign
    push "!"                ; s += "!";
    string_append
    pop
    push i                  ; i++;
    post_inc
    pop
    jump .loop
.done:
    push s
    push 0
    call_builtin exit
