; The string built-ins from bytecode: copy and append, length, search, case
; changes, cuts with padding, a fill, a copy refused with error 140 (ignored)
; that leaves the variable as it was, and an itoa result that survives three
; further temporaries and is reused by the fourth.
; expect-stdout: Hello world|11|6|HELLO WORLD|lo w|  ab|****|abcd|11|55
.include "report.inc"
.global string s[20]
.global string small[4]
.global first

.process main
    push s                    ; s = "Hello" + ' ' + "world"
    push "Hello"
    call_builtin strcpy
    push ' '
    call_builtin strcat
    push "world"
    call_builtin strcat
    call_process text
    pop
    push '|'
    call_process text
    pop
    push s                    ; 11
    call_builtin strlen
    call_builtin itoa
    call_process text
    pop
    push '|'
    call_process text
    pop
    push s                    ; the first of "wxyz" is at 6
    push "wxyz"
    call_builtin strchr
    call_builtin itoa
    call_process text
    pop
    push '|'
    call_process text
    pop
    push s                    ; upper case in place
    call_builtin strupr
    call_process text
    pop
    push '|'
    call_process text
    pop
    push s                    ; lower case, then 3 off the start and 4 off the end
    call_builtin strlwr
    push 3
    push 4
    call_builtin strdel
    call_process text
    pop
    push '|'
    call_process text
    pop
    push small                ; two spaces in front of "ab" fill the capacity of 4
    push "ab"
    call_builtin strcpy
    push -2
    push 0
    call_builtin strdel
    call_process text
    pop
    push '|'
    call_process text
    pop
    push small                ; every character of the capacity
    push '*'
    call_builtin strset
    call_process text
    pop
    push '|'
    call_process text
    pop
    push 140
    call_builtin_drop ignore_error
    push small
    push "abcd"
    call_builtin_drop strcpy
    push small                ; five characters do not fit: refused, unchanged
    push "Hello"
    call_builtin strcpy
    call_process text
    pop
    push '|'
    call_process text
    pop
    push first                ; a temporary string ...
    push 11
    call_builtin itoa
    store_pop
    push 22                   ; ... three more ...
    call_builtin_drop itoa
    push 33
    call_builtin_drop itoa
    push 44
    call_builtin_drop itoa
    push_global first         ; ... and it still reads 11
    call_process text
    pop
    push '|'
    call_process text
    pop
    push 55                   ; the fourth more reuses its buffer
    call_builtin_drop itoa
    push_global first
    call_process text
    pop
    call_process done
