; QORA_TRACE=FILE writes one line per executed instruction: process id,
; code cell, instruction and operands, then the stack pointer and the top of
; the stack; a built-in call names its built-in. QORA_TRACE_FROM passes that many instructions first and
; QORA_TRACE_COUNT bounds the lines; without QORA_TRACE no file is written.
; command: QORA_TRACE=all.txt QORA_TRACE_COUNT=4 "$QORA" "$QOR"
; expect-stdout: 12
; check: test "$(wc -l < all.txt)" = 4
; check: grep -Eq '^[0-9]+ [0-9]+ prologue [0-9]+ \| sp=-?[0-9]+' <(sed -n 1p all.txt)
; check: grep -Eq '^[0-9]+ [0-9]+ push 5 \| sp=0 top=' <(sed -n 2p all.txt)
; check: grep -Eq '^[0-9]+ [0-9]+ push 7 \| sp=1 top=5$' <(sed -n 3p all.txt)
; check: grep -Eq '^[0-9]+ [0-9]+ add \| sp=2 top=7$' <(sed -n 4p all.txt)
; check: QORA_TRACE=later.txt QORA_TRACE_FROM=2 QORA_TRACE_COUNT=2 "$QORA" "$QOR" >/dev/null 2>&1; test "$(cat later.txt)" = "$(sed -n 3,4p all.txt)"
; check: QORA_TRACE=full.txt "$QORA" "$QOR" >/dev/null 2>&1; grep -Eq '^[0-9]+ [0-9]+ call_builtin itoa \| sp=' full.txt && grep -Eq '^[0-9]+ [0-9]+ call_builtin exit \| sp=' full.txt
; check: before=$(ls | sort); QORA_TRACE_COUNT=4 "$QORA" "$QOR" >/dev/null 2>&1; test "$(ls | sort)" = "$before"
.include "report.inc"

.process main
    push 5
    push 7
    add
    call_process num
    pop
    call_process done
