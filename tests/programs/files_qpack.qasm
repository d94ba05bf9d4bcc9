; A pack file made by qpack for this program is found at start-up; an fopen
; of one of its members' names withdraws that member on disk (qpack --list
; shows it withdrawn), and the file on disk is read instead.
; setup: printf 'on disk' > hero.txt && printf 'other' > keep.txt
; setup: "$(dirname "$QORA")/tools/qpack/qpack" -o pack.dat --program "$QOR" hero.txt keep.txt
; setup: "$(dirname "$QORA")/tools/qpack/qpack" --list pack.dat | grep -q '^HERO.TXT '
; expect-stdout: 1 on disk
; check: "$(dirname "$QORA")/tools/qpack/qpack" --list pack.dat | grep -q '^(withdrawn) '
; check: "$(dirname "$QORA")/tools/qpack/qpack" --list pack.dat | grep -q '^KEEP.TXT '
; check: ! "$(dirname "$QORA")/tools/qpack/qpack" -o x.dat --program hero.txt keep.txt
.include "report.inc"
.global string buf[100]
.global handle

.process main
    push handle
    push "hero.txt"
    push "r"
    call_builtin fopen
    store_pop
    push_global handle
    call_process num
    pop
    push buf
    push 7
    push_global handle
    call_builtin fread
    pop
    push ' '
    call_process text
    pop
    push buf
    call_process text
    pop
    call_process done
