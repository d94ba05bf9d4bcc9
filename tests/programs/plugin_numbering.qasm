; Numbering across two plug-ins loaded by the program: the two functions of
; the first are 0 and 1, the three of the second 2, 3 and 4 (each returns its
; parameter plus 100 x the plug-in's tag plus its place). A number that was
; never registered does nothing (77 stays on the stack). exit unloads the
; most recent plug-in first, each through its end entry, before the message.
; setup: mkdir p && cp "$PLUGINS/tp_a.so" "$PLUGINS/tp_b.so" p/
; command: set -o pipefail; "$QORA" "$QOR" | sed -E 's/^([a-z_0-9]+\[[0-9]+\]) [0-9a-f]+ /\1 ADDR /'
; expect-stdout: Loading dll [./p/tp_a.so]
; expect-stdout: main a
; expect-stdout: a_f0[0] ADDR 1 
; expect-stdout: a_f1[1] ADDR 1 
; expect-stdout: Loading dll [./p/tp_b.so]
; expect-stdout: main b
; expect-stdout: b_f0[2] ADDR 1 
; expect-stdout: b_f1[3] ADDR 1 
; expect-stdout: b_f2[4] ADDR 1 
; expect-stdout: end b
; expect-stdout: end a
; expect-stdout: 105 106 205 206 207 77
.include "report.inc"
.process main
    load_plugin "p/tp_a.so"
    load_plugin "p/tp_b.so"
    push 5
    call_plugin 0
    call_process num
    pop
    push 5
    call_plugin 1
    call_process num
    pop
    push 5
    call_plugin 2
    call_process num
    pop
    push 5
    call_plugin 3
    call_process num
    pop
    push 5
    call_plugin 4
    call_process num
    pop
    push 77
    call_plugin 9
    call_process num
    pop
    call_process done
