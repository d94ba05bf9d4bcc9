; SIGINT (Control+C in a terminal) and SIGTERM end a run that keeps running
; frames: at the next frame, through the normal exit path, with one note on
; standard error and status 128 + the signal number. The signal is sent
; once the run has opened its screen (videoout.txt is written then), after
; the handlers are in place.
; differential: expectations only (the signal ends the run at any point)
; setup: printf '%s\n' 'rm -f videoout.txt; timeout 20 "$QORA" "$QOR" 2>"$2" & p=$!' 'for i in $(seq 200); do [ -s videoout.txt ] && break; sleep 0.05; done' 'kill -"$1" $p; wait $p' > stop.sh
; command: bash stop.sh INT int.txt
; expect-status: 130
; expect-empty-stdout
; check: test "$(cat int.txt)" = "qora: SIGINT received; the run ends"
; check: bash stop.sh TERM term.txt; test $? -eq 143 && test "$(cat term.txt)" = "qora: SIGTERM received; the run ends"
.process main
.again:
    frame
    jump .again
