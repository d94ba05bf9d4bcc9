; A deterministic run: the game's clock is the frame clock, so after 24
; frames at the default 24 frames per second the timers show exactly one
; second (100) when main's 25th turn prints them; every frame draws three
; random pixels. The same program gives the same hash file on every run and
; in both interpreter forms; the seed is 1 unless another is given; --frames N
; stops after frame N. The frames are numbered from 1, one line each, and a
; frame that ends the game (the 25th) is not composed.
; command: "$QORA" --hash a.txt "$QOR"
; expect-stdout: 100
; check: test "$(cut -d' ' -f1 a.txt | tr '\n' ' ')" = "$(seq -s ' ' 24) "
; check: ! grep -Evx '[0-9]+ [0-9a-f]{16}' a.txt
; check: test "$(cut -d' ' -f2 a.txt | sort -u | wc -l)" -eq 24
; check: "$QORA" --hash b.txt "$QOR" > /dev/null; cmp a.txt b.txt
; check: QORA_TRANSLATE=0 "$QORA" --hash plain.txt "$QOR" > /dev/null; QORA_TRANSLATE=1 "$QORA" --hash threaded.txt "$QOR" > /dev/null; cmp plain.txt threaded.txt && cmp a.txt plain.txt
; check: "$QORA" --seed 1 --hash one.txt "$QOR" > /dev/null; cmp a.txt one.txt
; check: "$QORA" --seed 7 --hash seven.txt "$QOR" > /dev/null; ! cmp -s a.txt seven.txt
; check: "$QORA" --frames 10 --hash ten.txt "$QOR" > /dev/null; test $? -eq 26 && head -n 10 a.txt | cmp - ten.txt
.include "report.inc"
.set restore_type = 1          ; the background, drawn on by put_pixel, restored whole
.global turn
.global left

.process main
.again:
    push turn
    pre_inc
    push 25
    eq
    jump_false .draw
    push_global timers
    call_process num
    pop
    call_process done
.draw:
    push left
    push 3
    store_pop
.pixel:
    push 0
    push 319
    call_builtin rand
    push 0
    push 199
    call_builtin rand
    push 1
    push 255
    call_builtin rand
    call_builtin_drop put_pixel
    push left
    pre_dec
    push 0
    eq
    jump_false .pixel
    frame
    jump .again
