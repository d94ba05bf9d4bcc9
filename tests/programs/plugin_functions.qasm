; Functions a plug-in adds to the language: loaded from the program, each
; registration printed with its number (the address made neutral here), its
; parameters taken from the stack in push order and one result left in their
; place: mul_add(6, 7, 3), clamp(-5, 0, 10), clamp(99, 0, 10), answer().
; setup: mkdir p && cp "$PLUGINS/mathx.so" p/
; command: set -o pipefail; "$QORA" "$QOR" | sed -E 's/^([a-z_]+\[[0-9]+\]) [0-9a-f]+ /\1 ADDR /'
; expect-stdout: Loading dll [./p/mathx.so]
; expect-stdout: mul_add[0] ADDR 3 
; expect-stdout: clamp[1] ADDR 3 
; expect-stdout: answer[2] ADDR 0 
; expect-stdout: 45 0 10 42
.include "report.inc"
.process main
    load_plugin "p/mathx.so"
    push 6
    push 7
    push 3
    call_plugin 0
    call_process num
    pop
    push -5
    push 0
    push 10
    call_plugin 1
    call_process num
    pop
    push 99
    push 0
    push 10
    call_plugin 1
    call_process num
    pop
    call_plugin 2
    call_process num
    pop
    call_process done
