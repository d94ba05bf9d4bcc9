; The game arguments: argc counts the program file itself (the first
; argument) and the ones after it; argv holds their strings.
; args: one "two words"
; expect-stdout: 3 one two words
.include "report.inc"
.process main
    push_global argc
    call_process num
    pop
    push ' '
    call_process text
    pop
    push_global argv+1
    call_process text
    pop
    push ' '
    call_process text
    pop
    push_global argv+2
    call_process text
    pop
    call_process done
