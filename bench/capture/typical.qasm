; A typical small game for the capture benchmark: 40 sprites (16 x 16)
; wandering over a background of scattered pixels, and a frame counter in
; the system font, at the default 24 frames per second. It never ends by
; itself.
.global sprite
.global ticks
.global left

.process ball
    .private dx
    .private dy
    private_skip
    push_local_addr graphic
    push_global sprite
    store_pop
    push_local_addr x
    push 0
    push 319
    call_builtin rand
    store_pop
    push_local_addr y
    push 0
    push 199
    call_builtin rand
    store_pop
    push_local_addr dx
    push -3
    push 3
    call_builtin rand
    store_pop
    push_local_addr dy
    push -2
    push 2
    call_builtin rand
    store_pop
.move:
    push_local_addr x               ; x = (x + dx + 320) mod 320
    push_local x
    push_local dx
    add
    push 320
    add
    push 320
    mod
    store_pop
    push_local_addr y               ; y = (y + dy + 200) mod 200
    push_local y
    push_local dy
    add
    push 200
    add
    push 200
    mod
    store_pop
    frame
    jump .move

.process main
    push sprite
    push 16
    push 16
    push 8
    push 8
    push 40
    call_builtin new_map
    store_pop
    push left
    push 2000
    store_pop
.dots:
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
    jump_false .dots
    push 0
    push 4
    push 4
    push 0
    push ticks
    call_builtin_drop write_int
    push left
    push 40
    store_pop
.balls:
    call_process ball
    pop
    push left
    pre_dec
    push 0
    eq
    jump_false .balls
.count:
    push ticks
    pre_inc
    pop
    frame
    jump .count
