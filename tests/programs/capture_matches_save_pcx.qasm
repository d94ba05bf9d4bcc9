; A captured frame is the picture the game itself sees: main draws on the
; background (every colour once, in a band, and a few single pixels at the
; edges), lets the fade-in end, and in frame 13 copies the screen (which
; then holds frame 12) with screen_copy into a graphic and writes it with
; save_pcx. Both files, made into PNG by qgfx, are the same: pixels, palette
; indexes and colours. The shown palette is in the capture: the fade-in
; (speed 8 from black, its first step taken when the start-up installs the
; system palette) changes frames 1..7, and frames 7..12 are the same.
; command: "$QORA" --capture cap "$QOR"
; expect-stdout: Looking for save file: shot.pcx
; expect-stdout:
; check: "$QGFX" convert cap/000012.png captured.png && "$QGFX" convert shot.pcx saved.png && cmp captured.png saved.png
; check: cmp cap/000007.png cap/000012.png && ! cmp -s cap/000006.png cap/000007.png && ! cmp -s cap/000001.png cap/000002.png
; check: test "$(ls cap | tr '\n' ' ')" = "$(seq -f '%06g.png' -s ' ' 12) "
; check: "$QORA" --capture every4 --capture-every 4 "$QOR" > /dev/null; test "$(ls every4 | tr '\n' ' ')" = "000004.png 000008.png 000012.png " && cmp every4/000012.png cap/000012.png
.set restore_type = 1
.global turn
.global colour
.global capture

.process main
.band:
    push_global colour             ; colour c at (c, 100) and (c, 101), c = 0..255
    push 100
    push_global colour
    call_builtin_drop put_pixel
    push_global colour
    push 101
    push_global colour
    call_builtin_drop put_pixel
    push colour
    pre_inc
    push 256
    eq
    jump_false .band
    push 0
    push 0
    push 255
    call_builtin_drop put_pixel
    push 319
    push 199
    push 15
    call_builtin_drop put_pixel
    push 319
    push 0
    push 200
    call_builtin_drop put_pixel
.wait:
    frame
    push turn
    pre_inc
    push 12
    eq
    jump_false .wait
    push capture
    push 320
    push 200
    push 0
    push 0
    push 0
    call_builtin new_map
    store_pop
    push 0
    push 0
    push_global capture
    push 0
    push 0
    push 320
    push 200
    call_builtin_drop screen_copy
    push 0
    push_global capture
    push "shot.pcx"
    call_builtin_drop save_pcx
    push 0
    push 0
    call_builtin exit
