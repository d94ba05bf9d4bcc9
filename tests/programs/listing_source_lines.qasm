; With GAME.qor.lst beside the program (qasm -l), a run-time fault names the
; source file and line of the instruction; without a listing the report is
; as before. A game error keeps its fixed line on standard output and names
; the source line on standard error.
; setup: "$QASM" "$SRCDIR/listing_source_lines.qasm" -o listed.qor -l listed.qor.lst
; setup: printf '.process main\n    push 999\n    call_builtin key\n    end\n' > key.qasm && "$QASM" key.qasm -l key.qor.lst
; check: out=$("$QORA" listed.qor 2>/dev/null); test $? -eq 26 && grep -qx "Error: division by zero, in the instruction at code cell [0-9]* (.*/listing_source_lines.qasm:18)\." <<< "$out"
; check: out=$("$QORA" key.qor 2>err.txt); test $? -eq 26 && grep -qx "Error 101 (key) .*" <<< "$out" && grep -qx "qora: at key.qasm:3 (code cell [0-9]*)" err.txt
; check: printf '# a damaged listing\nnot a line\n1\t0\t\tx:1\n' > broken.qor.lst && cp listed.qor broken.qor && out=$("$QORA" broken.qor 2>/dev/null); grep -qx "Error: division by zero, in the instruction at code cell [0-9]*\." <<< "$out"
; expect-contains: Error: division by zero, in the instruction at code cell
; check: ! grep -q "listing_source_lines" <<< "$(cat stderr.txt)"
; expect-status: 26
.global zero
.process main
    push 7
    push_global zero

    quot
    end
