; Names that are FIFOs count as no file, and nothing waits for a writer:
; load gives 0 ("not found"), fopen gives 0 in a reading and a writing mode,
; save gives 0; the data archive "data.qor" is a FIFO too, so the lookup's
; last resort must not wait either. Printed: the four results.
; setup: mkfifo pipe.dat data.qor
; expect-contains: not found
; expect-contains: 0 0 0 0
.include "report.inc"
.global buffer[16]

.process main
    push "pipe.dat"
    push buffer
    call_builtin load
    call_process num
    pop
    push "pipe.dat"
    push "r"
    call_builtin fopen
    call_process num
    pop
    push "pipe.dat"
    push "w"
    call_builtin fopen
    call_process num
    pop
    push "pipe.dat"
    push buffer
    push 4
    call_builtin save
    call_process num
    pop
    call_process done
