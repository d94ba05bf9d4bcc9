; Every frame hook of a plug-in, seen from the program through the probe's
; functions. The hooks are looked up at the end of the first frame; then an
; FPG and a MAP are loaded (process_map sees the whole file, 1400 bytes; the
; hooks' change to the last byte shows in the graphics: 5 instead of 10 and
; 6), set_mode calls the set_video_mode hook, and a sprite process (graphic 3
; at 50, 60, flags 1) is drawn by the put_sprite hook, which gets its
; position, size, angle, size percentage, flags and pixels, and paints its
; box in colour 7. Printed: the counts in hook order (set_video_mode,
; process_palette, process_active_palette > 0, process_fpg, process_map,
; background_to_buffer, buffer_to_video, post_process_buffer,
; pre_process_buffer, post_process, put_sprite) after three frames; the last
; file length and the put_sprite values; the graphics' changed pixels; then,
; after the mode change to 320 x 240, colour 9 that post_process_buffer
; writes at (0, 0) of the current buffer, the box at (50, 60), and the new
; last row inside the screen.
; setup: mkdir p && cp "$PLUGINS/tp_probe.so" p/
; setup: { printf 'fpg\032\r\n\000\000'; head -c 1344 /dev/zero; printf '\003\000\000\000\106\000\000\000'; head -c 44 /dev/zero; printf '\002\000\000\000\001\000\000\000\000\000\000\000\011\012'; } > a.fpg
; setup: { printf 'map\032\r\n\000\000\003\000\002\000'; head -c 1382 /dev/zero; printf '\001\002\003\004\005\006'; } > b.map
; command: set -o pipefail; "$QORA" "$QOR" | sed -E '/^[a-z_]+\[[0-9]+\] /d'
; expect-stdout: Loading dll [./p/tp_probe.so]
; expect-stdout: end probe 1
; expect-stdout: 1 1 1 1 1 3 3 3 3 3 2 | 1400 50 60 2 1 0 100 1 9 | 5 5 | 9 7 1
.include "report.inc"
.process main
    .private i
    private_skip
    load_plugin "p/tp_probe.so"
    frame
    push "a.fpg"
    call_builtin load_fpg
    pop
    push "b.map"
    call_builtin load_map/pcx
    pop
    push 320240
    call_builtin set_mode
    pop
    call_process sprite
    pop
    frame
    frame
.count:
    push_local i
    push 11
    lt
    jump_false .counted
    push_local i
    call_plugin 0
    push_local i
    push 2
    eq
    jump_false .plain
    push 0
    gt
.plain:
    call_process num
    pop
    push_local_addr i
    post_inc
    pop
    jump .count
.counted:
    push out
    push " |"
    string_append
    pop
    push_local_addr i
    push 0
    store_pop
.values:
    push_local i
    push 9
    lt
    jump_false .valued
    push_local i
    call_plugin 1
    call_process num
    pop
    push_local_addr i
    post_inc
    pop
    jump .values
.valued:
    push out
    push " |"
    string_append
    pop
    push 0
    push 3
    push 1
    push 0
    call_builtin map_get_pixel
    call_process num
    pop
    push 0
    push 1000
    push 2
    push 1
    call_builtin map_get_pixel
    call_process num
    pop
    push out
    push " |"
    string_append
    pop
    push 0
    push 0
    call_plugin 4
    call_process num
    pop
    push 50
    push 60
    call_plugin 4
    call_process num
    pop
    push 0
    push 239
    call_plugin 4
    push 0
    ge
    call_process num
    pop
    call_process done

.process sprite
    push_local_addr x
    push 50
    store_pop
    push_local_addr y
    push 60
    store_pop
    push_local_addr graphic
    push 3
    store_pop
    push_local_addr flags
    push 1
    store_pop
.loop:
    frame
    jump .loop
