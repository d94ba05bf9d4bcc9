; Process sprites drawn by the real frame composition, captured by the
; run-time (--capture, the first frame) and made into a MAP file with qgfx;
; the check compares the top-left 24 x 10 pixels of that file with the grid
; below ('.' is colour 0). The sprite is a 5 x 3 MAP, centre (2, 1):
;   1 2 . . 3
;   4 . . . .
;   5 5 5 5 6
; main at (10, 5) mirrored horizontally, a second process at (20, 5)
; mirrored vertically, a third at (1, 0) cut by the left and top edges, and
; a fourth at (11, 6) at main's depth: a later block, so drawn in front.
; setup: { printf 'map\032\r\n\000\000\005\000\003\000'; head -c 1382 /dev/zero; printf '\001\002\000\000\003\004\000\000\000\000\005\005\005\005\006'; } > s.map
; command: "$QORA" --frames 1 --capture cap "$QOR"
; expect-status: 26
; expect-empty-stdout
; check: "$QGFX" convert cap/000001.png shot.map && test "$(wc -c < shot.map)" -eq $((1394 + 320 * 200))
; check: diff <(sed -n 's/^; grid: //p' "$SRCDIR/render_process_sprites.qasm") <(tail -c +1395 shot.map | od -An -v -tu1 -w320 | head -n 10 | awk '{ s = ""; for (i = 1; i <= 24; i++) s = s ($i == 0 ? "." : $i); print s }')
; grid: ........................
; grid: 5556....................
; grid: ........................
; grid: ........................
; grid: ........3..21.....55556.
; grid: .........12.43....4.....
; grid: ........64555.....12..3.
; grid: .........55556..........
; grid: ........................
; grid: ........................
.global sprite_code

.process second
    push_local_addr graphic
    push_global sprite_code
    store_pop
    push_local_addr x
    push 20
    store_pop
    push_local_addr y
    push 5
    store_pop
    push_local_addr flags
    push 2
    store_pop
.live:
    frame
    jump .live

.process third
    push_local_addr graphic
    push_global sprite_code
    store_pop
    push_local_addr x
    push 1
    store_pop
    push_local_addr y
    push 0
    store_pop
.live:
    frame
    jump .live

.process fourth
    push_local_addr graphic
    push_global sprite_code
    store_pop
    push_local_addr x
    push 11
    store_pop
    push_local_addr y
    push 6
    store_pop
.live:
    frame
    jump .live

.process main
    push sprite_code
    push "s.map"
    call_builtin load_map/pcx
    store_pop
    push_local_addr graphic
    push_global sprite_code
    store_pop
    push_local_addr x
    push 10
    store_pop
    push_local_addr y
    push 5
    store_pop
    push_local_addr flags
    push 1
    store_pop
    call_process second
    pop
    call_process third
    pop
    call_process fourth
    pop
.live:
    frame                          ; the composition draws all four
    jump .live
