; The translucency table is built only when something needs it, but a
; plug-in reads it directly through its exported address: once a plug-in is
; loaded the table is built, and rebuilt at every palette change. The plug-in
; reads entries straight from the table: right after loading (the start-up
; palette's identity entries 5 over 5 and 200 over 200), then after load_pal
; of a palette that is black but for colour 7 (63, 63, 63) and colour 10
; (31, 31, 31), where 7 over 0 mixes to colour 10.
; setup: mkdir p && cp "$PLUGINS/tp_ghost.so" p/
; setup: { printf 'pal\032\r\n\000\000'; head -c 21 /dev/zero; printf '\077\077\077'; head -c 6 /dev/zero; printf '\037\037\037'; head -c 735 /dev/zero; } > grey.pal
; command: set -o pipefail; "$QORA" "$QOR" | sed -E '/^[a-z_]+\[[0-9]+\] /d'
; expect-stdout: Loading dll [./p/tp_ghost.so]
; expect-stdout: 5 200 10
.include "report.inc"
.process main
    load_plugin "p/tp_ghost.so"
    push 5
    push 5
    call_plugin 0
    call_process num
    pop
    push 200
    push 200
    call_plugin 0
    call_process num
    pop
    push "grey.pal"
    call_builtin load_pal
    pop
    push 7
    push 0
    call_plugin 0
    call_process num
    pop
    call_process done
