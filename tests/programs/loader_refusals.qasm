; A valid program, damaged in each way the loader refuses; every refusal
; ends with status 26. (The undamaged program itself prints "ran".)
; setup: cp "$QOR" kind73.qor && printf '\x73' | dd of=kind73.qor bs=1 seek=2 conv=notrunc 2>/dev/null
; setup: cp "$QOR" kind11.qor && printf '\x11' | dd of=kind11.qor bs=1 seek=2 conv=notrunc 2>/dev/null
; setup: head -c 650 "$QOR" > truncated_stream.qor
; setup: head -c 300 "$QOR" > truncated_header.qor
; setup: cp "$QOR" corrupt.qor && printf 'garbage!' | dd of=corrupt.qor bs=1 seek=642 conv=notrunc 2>/dev/null
; check: "$QORA" kind73.qor > out73.txt; test $? -eq 26 && test ! -s out73.txt
; check: out=$("$QORA" kind11.qor); test $? -eq 26 && test "$out" = "Unknown qor code, aborting"
; check: out=$("$QORA" truncated_header.qor); test $? -eq 26 && test "$out" = "Error: Needs a QOR executable to load."
; check: out=$("$QORA" truncated_stream.qor); test $? -eq 26 && test "$out" = "Error: Out of memory!"
; check: out=$("$QORA" corrupt.qor); test $? -eq 26 && test "$out" = "Error: Out of memory!"
; check: out=$("$QORA" no_such_file.qor); test $? -eq 26 && test "$out" = "Error: Needs a QOR executable to load!"
; check: out=$("$QORA"); test $? -eq 26 && test "$(printf '%s\n' "$out" | tail -n 1)" = "Error: Needs a QOR executable to load." && test "$(printf '%s\n' "$out" | wc -l)" -eq 2
; expect-stdout: ran
.process main
    push "ran"
    push 0
    call_builtin exit
