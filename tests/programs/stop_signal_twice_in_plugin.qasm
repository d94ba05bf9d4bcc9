; A plug-in function that never returns keeps the run from every safe point,
; so the first SIGINT or SIGTERM only waits; the second ends the process at
; once, with one note on standard error and the same status as the first
; would give (128 + the signal number). The signals are sent once the
; plug-in is spinning (it writes the file "spinning" first), to the run
; alone (`timeout --foreground`: no second copy through the process group).
; differential: expectations only (the signal ends the run at any point)
; setup: cp "$PLUGINS/tp_spin.so" .
; setup: printf '%s\n' 'rm -f spinning; timeout --foreground 20 "$QORA" "$QOR" >/dev/null 2>"$2" & p=$!' 'for i in $(seq 200); do [ -e spinning ] && break; sleep 0.05; done' 'kill -"$1" $p; sleep 0.3; kill -0 $p || exit 99' 'kill -"$1" $p; wait $p' > stop.sh
; command: bash stop.sh INT int.txt
; expect-status: 130
; expect-empty-stdout
; check: test "$(cat int.txt)" = "qora: second SIGINT received; the run ends at once"
; check: bash stop.sh TERM term.txt; test $? -eq 143 && test "$(cat term.txt)" = "qora: second SIGTERM received; the run ends at once"
.process main
    load_plugin "tp_spin.so"
    call_plugin 0
    pop
    frame
