; Only ten arguments are copied; an argument that does not fit in the
; argument area is cut at its end, and the ones after it are empty strings.
; The program file name takes 6 cells (20 characters and the NUL), which
; leaves 1004 bytes of the area's 1028 for strings: 1003 characters and a NUL.
; setup: head -c 1500 /dev/zero | tr '\0' 'a' > long.txt
; command: "$QORA" arguments_limits.qor $(cat long.txt) b c d e f g h i j k
; expect-stdout: 10 1003 0 0 1
.include "report.inc"
.process main
    push_global argc
    call_process num
    pop
    push_global argv+1
    string_len
    call_process num
    pop
    push_global argv+2
    string_len
    call_process num
    pop
    push_global argv+9
    string_len
    call_process num
    pop
    push_global argv+2
    push_global argv+9
    eq
    call_process num
    pop
    call_process done
