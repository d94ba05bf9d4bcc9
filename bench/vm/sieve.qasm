; Sieve of primes below 1,000,000 over a global array, repeated 10 times, as
; the compiler emits it for the main process
;
;     globals: marks[1000000], rep, i, j, count
;     while (rep < 10) {
;         i = 0; while (i < 1000000) { marks[i] = 0; i++; }
;         i = 2;
;         while (i * i < 1000000) {
;             if (marks[i] == 0) {
;                 j = i * i;
;                 while (j < 1000000) { marks[j] = 1; j += i; }
;             }
;             i++;
;         }
;         count = 0; i = 2;
;         while (i < 1000000) { if (marks[i] == 0) count++; i++; }
;         rep++;
;     }
;     exit(itoa(count), 0);
;
; An element's address is the array's cell plus the index (`add`: one cell
; per element); a statement assignment is `store_pop`. Ends with the number
; of primes through `exit`. The array takes 1,000,000 cells of the image, so
; code_end lies past cell 1,000,000; the loader sizes the image from code_end
; (code_end plus room for 129 process blocks, at least 524288 and at most
; 2097152 cells), so the array lies inside it; every access is checked, so
; the run would end with an error if it did not.
.const N = 1000000
.const REPEATS = 10

.global marks[N]
.global rep
.global i
.global j
.global count

.process main
.repeat:
    push_global rep         ; while (rep < REPEATS)
    push REPEATS
    lt
    jump_false .done

    push i                  ; i = 0;
    push 0
    store_pop
.clear:
    push_global i           ; while (i < N)
    push N
    lt
    jump_false .cleared
    push marks              ; marks[i] = 0;
    push_global i
    add
    push 0
    store_pop
    push i                  ; i++;
    post_inc
    pop
    jump .clear
.cleared:

    push i                  ; i = 2;
    push 2
    store_pop
.outer:
    push_global i           ; while (i * i < N)
    push_global i
    mul
    push N
    lt
    jump_false .marked
    push marks              ; if (marks[i] == 0)
    push_global i
    load_indexed
    push 0
    eq
    jump_false .next
    push j                  ; j = i * i;
    push_global i
    push_global i
    mul
    store_pop
.inner:
    push_global j           ; while (j < N)
    push N
    lt
    jump_false .next
    push marks              ; marks[j] = 1;
    push_global j
    add
    push 1
    store_pop
    push j                  ; j += i;
    push_global i
    add_to
    pop
    jump .inner
.next:
    push i                  ; i++;
    post_inc
    pop
    jump .outer
.marked:

    push count              ; count = 0;
    push 0
    store_pop
    push i                  ; i = 2;
    push 2
    store_pop
.count:
    push_global i           ; while (i < N)
    push N
    lt
    jump_false .counted
    push marks              ; if (marks[i] == 0) count++; end
    push_global i
    load_indexed
    push 0
    eq
    jump_false .composite
    push count
    post_inc
    pop
.composite:
    push i                  ; i++;
    post_inc
    pop
    jump .count
.counted:

    push rep                ; rep++;
    post_inc
    pop
    jump .repeat
.done:
    push_global count       ; exit(itoa(count), 0);
    call_builtin itoa
    push 0
    call_builtin exit
