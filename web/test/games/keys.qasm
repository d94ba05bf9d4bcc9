; A sprite the arrow keys move: an 8 x 8 square of colour 15 (centre 4, 4)
; at (100, 100) goes 4 pixels right per frame while the right arrow is held
; and 4 left while the left arrow is held. Space writes the screen as it was
; shown last into "shot.map" and ends the game with "x y" of the sprite.
; Colour 2 paints the background's left half, so the picture is not all one
; colour.
.global string line[40]
.global capture
.process main
    push_local_addr graphic
    push 8
    push 8
    push 4
    push 4
    push 15
    call_builtin new_map
    store_pop
    push_local_addr x
    push 100
    store_pop
    push_local_addr y
    push 100
    store_pop
    push capture
    push 160
    push 200
    push 0
    push 0
    push 2
    call_builtin new_map
    store_pop
    push 0
    push_global capture
    push 0
    push 0
    call_builtin_drop put
.loop:
    frame
    push 77                         ; right arrow
    call_builtin key
    jump_false .not_right
    push_local_addr x
    push_local x
    push 4
    add
    store_pop
.not_right:
    push 75                         ; left arrow
    call_builtin key
    jump_false .not_left
    push_local_addr x
    push_local x
    push 4
    sub
    store_pop
.not_left:
    push 57                         ; space
    call_builtin key
    jump_false .loop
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
    push "shot.map"
    call_builtin_drop save_map
    push line
    push_local x
    call_builtin itoa
    string_assign
    push ' '
    string_append
    push_local y
    call_builtin itoa
    string_append
    push 0
    call_builtin exit
