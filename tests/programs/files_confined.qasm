; The game sees the folder it was started in and what is below it: fopen of
; "../NAME" for writing gives 0 and creates nothing, chdir("..") gives 0,
; each with one line on standard error; a folder below works. With
; QORA_FILES=anywhere the same fopen creates the file beside the folder.
; Printed: the three results.
; setup: rm -f ../files_confined_probe.txt && mkdir -p below
; command: "$QORA" "$QOR" 2>err.txt
; expect-stdout: 0 0 1
; check: test ! -e ../files_confined_probe.txt && test "$(grep -c "outside the game's folder $(pwd -P); refused" err.txt)" = 2
; check: QORA_FILES=anywhere "$QORA" "$QOR" >/dev/null 2>&1; test -e ../files_confined_probe.txt && rm ../files_confined_probe.txt
.include "report.inc"
.process main
    push "../files_confined_probe.txt"
    push "w"
    call_builtin fopen
    call_process num
    pop
    push ".."
    call_builtin chdir
    call_process num
    pop
    push "below"
    call_builtin chdir
    call_process num
    pop
    call_process done
