; Graphic files through the real binary: an FPG made in the set-up loads
; as file 0 with its graphic 3 (2 x 1, centre 1, 0), a MAP as map code
; 1000 (3 x 2), new_map takes 1001; save_map writes a MAP that loads back
; as 1002 with the same size, and a file that is not a graphic keeps its name
; as the result with error 144 ignored.
; setup: { printf 'fpg\032\r\n\000\000'; head -c 1344 /dev/zero; printf '\003\000\000\000\106\000\000\000'; head -c 44 /dev/zero; printf '\002\000\000\000\001\000\000\000\000\000\000\000\011\012'; } > a.fpg
; setup: { printf 'map\032\r\n\000\000\003\000\002\000'; head -c 1382 /dev/zero; printf '\001\002\003\004\005\006'; } > b.map
; setup: printf 'not a graphic' > c.map
; expect-stdout: Looking for save file: out.map
; expect-stdout: 0 2 1 1 0 1000 3 2 1001 1 1002 3 2 1
; check: test -f out.map && test "$(wc -c < out.map)" -eq 1400
.include "report.inc"
.global name_kept
.process main
    push "a.fpg"
    call_builtin load_fpg
    call_process num
    pop
    push 0
    push 3
    push 0
    call_builtin graphic_info
    call_process num
    pop
    push 0
    push 3
    push 1
    call_builtin graphic_info
    call_process num
    pop
    push 0
    push 3
    push 2
    call_builtin graphic_info
    call_process num
    pop
    push 0
    push 3
    push 3
    call_builtin graphic_info
    call_process num
    pop
    push "b.map"
    call_builtin load_map/pcx
    call_process num
    pop
    push 0
    push 1000
    push 0
    call_builtin graphic_info
    call_process num
    pop
    push 0
    push 1000
    push 1
    call_builtin graphic_info
    call_process num
    pop
    push 4
    push 4
    push 0
    push 0
    push 7
    call_builtin new_map
    call_process num
    pop
    push 0
    push 1000
    push "out.map"
    call_builtin save_map
    call_process num
    pop
    push "out.map"
    call_builtin load_map/pcx
    call_process num
    pop
    push 0
    push 1002
    push 0
    call_builtin graphic_info
    call_process num
    pop
    push 0
    push 1002
    push 1
    call_builtin graphic_info
    call_process num
    pop
    push 144
    call_builtin_drop ignore_error
    push "c.map"
    call_builtin load_map/pcx
    push 255
    gt
    call_process num
    pop
    call_process done
