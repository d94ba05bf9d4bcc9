; The string instructions: concatenation with characters, cuts and padding,
; a character stored past the end, comparison with a character, and a
; string variable that cuts what does not fit.
; expect-stdout: ABC||HEL|HELLO   |HI     X|1|0|12345
.include "report.inc"
.global string s[20] = "HI"
.global string small[5]

.process main
    push "AB"                 ; "AB" + 'C'
    push 'C'
    string_concat
    call_process text
    pop
    push '|'
    call_process text
    pop
    push 0                    ; character 0 on the left: the empty string
    push "AB"
    string_concat
    call_process text
    pop
    push '|'
    call_process text
    pop
    push "HELLO"              ; cut two characters
    push 2
    string_minus
    call_process text
    pop
    push '|'
    call_process text
    pop
    push "HELLO"              ; pad with three spaces
    push -3
    string_minus
    call_process text
    pop
    push '|'
    call_process text
    pop
    push s                    ; s[7] = 'X' on "HI"
    push 7
    push 'X'
    string_index_prep
    store_8
    pop
    push s
    call_process text
    pop
    push '|'
    call_process text
    pop
    push "B"                  ; "B" > 'A'
    push 'A'
    string_gt
    call_builtin itoa
    call_process text
    pop
    push '|'
    call_process text
    pop
    push 0                    ; the length of character 0 is 1; of "" it is 0
    string_len
    push ""
    string_len
    sub
    push 1
    sub
    call_builtin itoa
    call_process text
    pop
    push '|'
    call_process text
    pop
    push small                ; five characters fit, the rest is cut
    push "1234567"
    string_assign
    call_process text
    pop
    call_process done
