; The demo game that `make demo` runs. Three scenes in about a
; minute, joined by palette fades:
;   1. the title: a backdrop put on the background, circling sprites that are
;      rotated, scaled, mirrored and translucent, texts in two fonts, a
;      banner written into a graphic, drawings at several opacities and a
;      rolling rainbow in the palette;
;   2. the maze: a two-layer scroll plane whose far sky moves at half the
;      speed, a camera on the ship, coins to collect (pixel-exact collisions,
;      a rising pitch), chasers that find their way to the ship through the
;      walls, a translucent exhaust trail and sparks from the mouse button;
;   3. the floor: a mode-7 meadow with a lake and a ring road, trees and
;      crystals standing on it, the ship driving round.
; Nobody at the keys: the ship plays itself (attract mode). Arrow keys (or a
; joystick) take over, the mouse shows its pointer, Escape ends the run.
; A game argument, a frame count, ends the run after that many frames.
; The run ends with the line "demo: score N in F frames".

.const SHIP_SPEED = 3
.const CHASER_SPEED = 2
.const TILE = 16
.const GRID = 12                        ; the maze's path-finding grid (graphic code)
.const ROUTE_CELLS = 64                 ; room for 32 waypoints
.const IDLE_LIMIT = 150                 ; frames without input before the ship plays itself
.const TITLE_FRAMES = 270
.const MAZE_FRAMES = 870
.const FLOOR_FRAMES = 480

.global gfx                             ; file number of demo.fpg
.global font_small
.global font_big
.global snd_coin
.global snd_hit
.global snd_zap
.global snd_hum
.global song_id
.global hum_channel = -1
.global frame_no                        ; frames since the start
.global frame_limit                     ; 0: no limit
.global idle = 100000                   ; frames since the last input
.global autoplay = 1                    ; 1 while nobody plays
.global last_mx
.global last_my
.global last_button
.global score
.global combo
.global shield                          ; frames the ship is still untouchable
.global player                          ; the ship's process id
.global retarget                        ; set when a coin was taken: the autopilot picks another
.global scene_end                       ; frame at which the scene ends
.global banner_code
.global pulse                           ; the title's pulsing ellipse
.global string message[60]
.global string line[80]

; ---------------------------------------------------------------- start

.process main
    push 30                             ; 30 frames a second, up to two skipped
    push 2
    call_builtin_drop set_fps
    push 2026
    call_builtin_drop rand_seed
    push_global argc                    ; a first argument: the frame limit
    push 1
    gt
    jump_false .no_limit
    push frame_limit
    push_global argv+1
    call_builtin calculate
    store_pop
.no_limit:
    push gfx
    push "demo.fpg"
    call_builtin load_fpg
    store_pop
    push font_small
    push "small.fnt"
    call_builtin load_fnt
    store_pop
    push font_big
    push "big.fnt"
    call_builtin load_fnt
    store_pop
    push snd_coin
    push "coin.wav"
    push 0
    call_builtin load_pcm
    store_pop
    push snd_hit
    push "hit.wav"
    push 0
    call_builtin load_pcm
    store_pop
    push snd_zap
    push "zap.wav"
    push 0
    call_builtin load_pcm
    store_pop
    push snd_hum
    push "hum.wav"
    push 1                              ; the engine hum loops
    call_builtin load_pcm
    store_pop
    push song_id
    push "song.ogg"
    push 1
    call_builtin load_song
    store_pop
    push_global song_id
    call_builtin_drop song
    push mouse+3                        ; the pointer: file and graphic (shown while someone plays)
    push_global gfx
    store_pop
    push text_depth                     ; texts and drawings in front of every sprite
    store_k -100
    push drawing_depth
    store_k -50
    call_process watcher
    pop
    call_process fade_out               ; from the start-up palette to black
    pop
    call_process title
    pop
    call_process maze
    pop
    call_process meadow
    pop
    call_process finish
    pop
    end

; The line every run ends with: "demo: score N in F frames".
.function finish
    push line
    push "demo: score "
    string_assign
    push_global score
    call_builtin itoa
    string_append
    push " in "
    string_append
    push_global frame_no
    call_builtin itoa
    string_append
    push " frames"
    string_append
    push 0
    call_builtin exit

.function fade_out                      ; fades to black and waits until it is done
    call_builtin_drop fade_off
    frame
.wait:
    push_global fade_active
    jump_false .done
    frame
    jump .wait
.done:
    push 0
    return

.function fade_in
    call_builtin_drop fade_on
    frame
.wait:
    push_global fade_active
    jump_false .done
    frame
    jump .wait
.done:
    push 0
    return

.function until_scene_end               ; waits until frame_no reaches scene_end
.wait:
    frame
    push_global frame_no
    push_global scene_end
    lt
    jump_false .done
    jump .wait
.done:
    push 0
    return

; Every frame: the frame count, input and attract mode, Escape and the
; frame limit.
.process watcher
    .private moved
    private_init                        ; every private starts at 0 (a reused block keeps old values otherwise)
    params 0
.turn:
    push frame_no
    pre_inc
    pop
    push 1                              ; Escape ends the run
    call_builtin key
    jump_false .no_escape
    call_process finish
.no_escape:
    push_global frame_limit             ; (a test looks at bit 0 only: compare first)
    push 0
    ne
    jump_false .no_limit
    push_global frame_no
    push_global frame_limit
    ge
    jump_false .no_limit
    call_process finish
.no_limit:
    push_local_addr moved               ; any key pressed or held, a button, the mouse moved
    push_global scan_code
    push 0
    ne
    push 72
    call_builtin key
    or
    push 75
    call_builtin key
    or
    push 77
    call_builtin key
    or
    push 80
    call_builtin key
    or
    push_global mouse+9
    or
    push_global mouse
    push_global last_mx
    ne
    or
    push_global mouse+1
    push_global last_my
    ne
    or
    store_pop
    push_global joystick_enabled        ; a joystick pushed away from its centre
    jump_false .no_joystick
    push_local_addr moved
    push 0
    call_builtin get_joy_position
    call_builtin abs
    push 100
    gt
    push 1
    call_builtin get_joy_position
    call_builtin abs
    push 100
    gt
    or
    or_to
    pop
.no_joystick:
    push last_mx
    push_global mouse
    store_pop
    push last_my
    push_global mouse+1
    store_pop
    push_local moved
    jump_false .untouched
    push idle
    store_k 0
    jump .attract
.untouched:
    push idle
    pre_inc
    pop
.attract:
    push autoplay
    push_global idle
    push IDLE_LIMIT
    gt
    store_pop
    push mouse+4                        ; the pointer only while someone plays
    push_global autoplay
    push 0
    eq
    push 5
    mul
    store_pop
.next:
    frame
    jump .turn

; ---------------------------------------------------------------- the title

.function title
    .private k
    .private t
    private_init
    push restore_type                   ; a put_screen background: restore it whole every frame
    store_k 1
    push_global gfx
    push 15
    call_builtin_drop put_screen
    push_global font_big
    push 160
    push 26
    push 4
    push "QORA DEMO"
    call_builtin_drop write
    push_global font_small
    push 160
    push 44
    push 4
    push "a minute with the qora run-time"
    call_builtin_drop write
    push banner_code
    push_global font_big
    push "sprites * scroll * mode 7"
    push 4
    call_builtin write_in_map
    store_pop
    call_process banner
    pop
    push_local_addr k                   ; 24 circling sprites
    store_k 0
.orbiters:
    push_local k
    call_process orbiter
    pop
    push_local_addr k
    pre_inc
    push 24
    lt
    jump_false .drawings
    jump .orbiters
.drawings:
    push_local_addr k                   ; four filled ellipses at opacities 3, 7, 11 and 15
    store_k 0
.ellipse:
    push 5
    push 62
    push_local k
    push 4
    mul
    push 3
    add
    push 0
    push_local k
    push 78
    mul
    push 8
    add
    push 124
    push_local k
    push 78
    mul
    push 70
    add
    push 166
    call_builtin_drop draw
    push_local_addr k
    pre_inc
    push 4
    lt
    jump_false .frames
    jump .ellipse
.frames:
    push 2                              ; a white frame round the screen
    push 255
    push 15
    push 0
    push 2
    push 2
    push 317
    push 197
    call_builtin_drop draw
    push 3                              ; a dark band behind the subtitle, half opaque
    push 17
    push 7
    push 0
    push 60
    push 37
    push 260
    push 51
    call_builtin_drop draw
    push 1                              ; two lines under the title
    push 79
    push 15
    push 0
    push 60
    push 54
    push 260
    push 54
    call_builtin_drop draw
    push 1
    push 79
    push 5
    push 0
    push 60
    push 56
    push 260
    push 56
    call_builtin_drop draw
    push pulse                          ; an ellipse that breathes round the circling sprites
    push 4
    push 159
    push 9
    push 0
    push 100
    push 60
    push 220
    push 120
    call_builtin draw
    store_pop
    push scene_end
    push_global frame_no
    push TITLE_FRAMES
    add
    store_pop
    call_process fade_in
    pop
.turn:
    push_local_addr t
    pre_inc
    pop
    push 96                             ; the backdrop's stripes roll through the rainbow
    push 32
    push 1
    call_builtin_drop roll_palette
    push_global pulse
    push 159
    push 9
    push 160
    push_local t
    push 4000
    mul
    call_builtin sin
    push 40
    mul
    push 1000
    quot
    push 70
    add
    sub
    push 84
    push_local t
    push 4000
    mul
    call_builtin sin
    push 20
    mul
    push 1000
    quot
    push 36
    add
    sub
    push 160
    push_local t
    push 4000
    mul
    call_builtin sin
    push 40
    mul
    push 1000
    quot
    push 70
    add
    add
    push 84
    push_local t
    push 4000
    mul
    call_builtin sin
    push 20
    mul
    push 1000
    quot
    push 36
    add
    add
    call_builtin_drop move_draw
    frame
    push_global frame_no
    push_global scene_end
    lt
    jump_false .leave
    jump .turn
.leave:
    call_process fade_out
    pop
    push orbiter
    push 0
    call_builtin_drop signal
    push banner
    push 0
    call_builtin_drop signal
    push 0
    call_builtin_drop delete_text
    push -1
    call_builtin_drop delete_draw
    call_builtin_drop clear_screen
    push 0
    return

; orbiter(k): one of the title's circling sprites. Its graphic, size,
; mirrors, translucency and spin all depend on k.
.process orbiter
    .private k
    .private phase
    .private radius
    .private spin
    private_init
    params 1
    param_local k
    push_local_addr file
    push_global gfx
    store_pop
    push_local_addr graphic             ; a chaser, a coin or a spark
    push_local k
    push 3
    mod
    push 2
    add
    store_pop
    push_local_addr flags               ; every combination of the two mirrors and ghost
    push_local k
    push 8
    mod
    store_pop
    push_local_addr phase
    push_local k
    push 15000
    mul
    store_pop
    push_local_addr radius
    push_local k
    push 4
    mod
    push 14
    mul
    push 52
    add
    store_pop
    push_local_addr spin
    push_local k
    push 5
    mod
    push 3000
    mul
    push 6000
    sub
    store_pop
    push_local_addr z
    push_local k
    store_pop
.turn:
    push_local_addr phase
    push 2500
    add_to
    pop
    push_local_addr x
    push_local phase
    call_builtin cos
    push_local radius
    mul
    push 1000
    quot
    push 160
    add
    store_pop
    push_local_addr y
    push_local phase
    call_builtin sin
    push_local radius
    mul
    push 2000
    quot
    push 90
    add
    store_pop
    push_local_addr angle
    push_local spin
    add_to
    pop
    push_local_addr size
    push_local phase
    push 3
    mul
    call_builtin sin
    push 60
    mul
    push 1000
    quot
    push 130
    add
    store_pop
    frame
    jump .turn

; The banner written into a graphic, swaying and breathing under the title.
.process banner
    .private t
    private_init
    params 0
    push_local_addr file
    store_k 0
    push_local_addr graphic
    push_global banner_code
    store_pop
    push_local_addr x
    store_k 160
    push_local_addr y
    store_k 184
    push_local_addr z
    store_k -10
.turn:
    push_local_addr t
    pre_inc
    pop
    push_local_addr angle
    push_local t
    push 3000
    mul
    call_builtin sin
    push 6
    mul
    store_pop
    push_local_addr size
    push_local t
    push 7000
    mul
    call_builtin sin
    push 12
    mul
    push 1000
    quot
    push 94
    add
    store_pop
    frame
    jump .turn

; ---------------------------------------------------------------- the maze

.function maze
    .private k
    .private t
    private_init
    push restore_type                   ; the plane covers the screen: nothing to restore
    store_k 0
    push 0
    push_global gfx
    push 10
    push 11
    push 0
    push 12                             ; the far sky wraps both ways
    call_builtin_drop start_scroll
    push 640
    push 0
    push 20                             ; the ship starts at cell (2, 2)
    push TILE
    mul
    push 8
    add
    push 40
    call_process ship
    pop
    push_local_addr k                   ; twelve coins
    store_k 0
.coins:
    call_process coin
    pop
    push_local_addr k
    pre_inc
    push 12
    lt
    jump_false .chasers
    jump .coins
.chasers:
    push 600                            ; four chasers in the far corners
    push 40
    call_process chaser
    pop
    push 600
    push 440
    call_process chaser
    pop
    push 360
    push 440
    call_process chaser
    pop
    push 40
    push 440
    call_process chaser
    pop
    push_global font_small
    push 6
    push 4
    push 0
    push "SCORE"
    call_builtin_drop write
    push_global font_small
    push 44
    push 4
    push 0
    push score
    call_builtin_drop write_int
    push_global font_small
    push 314
    push 4
    push 2
    push "THE MAZE"
    call_builtin_drop write
    push 3                              ; a dark band under the bottom line
    push 17
    push 9
    push 0
    push 0
    push 185
    push 319
    push 199
    call_builtin_drop draw
    push_global font_small
    push 160
    push 196
    push 7
    push message
    call_builtin_drop write
    push hum_channel
    push_global snd_hum
    push 90
    push 256
    call_builtin sound
    store_pop
    push scene_end
    push_global frame_no
    push MAZE_FRAMES
    add
    store_pop
    call_process fade_in
    pop
.turn:
    push_local_addr t
    pre_inc
    pop
    push message                        ; what the line at the bottom says
    push_global autoplay
    jump_false .playing
    push "attract mode: press an arrow key to play"
    jump .said
.playing:
    push "arrows move the ship, the mouse button throws sparks"
.said:
    string_assign
    pop
    push 79                             ; the coins' brightest colour glows
    push 63
    push_local t
    push 12000
    mul
    call_builtin sin
    push 20
    mul
    push 1000
    quot
    push 40
    add
    push 10
    call_builtin_drop set_color
    push_global mouse+9                 ; a new press of the mouse button: sparks
    push_global last_button
    push 0
    eq
    and
    jump_false .no_click
    push_local_addr k
    store_k 0
.sparks:
    push_global mouse
    push_global mouse+1
    push_local k
    push 45000
    mul
    call_process spark
    pop
    push_local_addr k
    pre_inc
    push 8
    lt
    jump_false .zap
    jump .sparks
.zap:
    push_global snd_zap
    push 200
    push 200
    push 160
    call_builtin rand
    call_builtin_drop sound
.no_click:
    push last_button
    push_global mouse+9
    store_pop
    frame
    push_global frame_no
    push_global scene_end
    lt
    jump_false .leave
    jump .turn
.leave:
    call_process fade_out
    pop
    push 0
    call_builtin_drop stop_scroll       ; also removes the plane's processes
    push -1
    call_builtin_drop delete_draw
    push spark
    push 0
    call_builtin_drop signal
    push 0
    call_builtin_drop delete_text
    push 0
    return

; ship(x, y): the player, in the scroll plane and followed by its camera.
.process ship
    .private tick
    .private dx
    .private dy
    .private target
    .private idx
    .private npts
    .private tx
    .private ty
    .private speed
    .private best
    .private other
    .private int route[ROUTE_CELLS]
    private_init
    params 2
    param_local x
    param_local y
    push_local_addr coord_type
    store_k 1
    push_local_addr file
    push_global gfx
    store_pop
    push_local_addr graphic
    store_k 1
    push_local_addr z
    store_k -10
    push player
    push_id
    store_pop
    push scroll+1                       ; the camera of plane 0
    push_id
    store_pop
.turn:
    push_local_addr tick
    pre_inc
    pop
    push_local_addr flags               ; translucent while untouchable
    push_global shield
    push 0
    gt
    push 4
    mul
    store_pop
    push_global shield
    push 0
    ne
    jump_false .shielded
    push shield
    pre_dec
    pop
.shielded:
    push_local_addr speed
    store_k 0
    push_global autoplay
    jump_false .manual
    ; The autopilot: a route to a coin, recomputed every twelve frames.
    push_global retarget
    push_local target
    push 0
    eq
    or
    jump_false .have_target
    push_local_addr target              ; the nearest coin
    store_k 0
    push_local_addr best
    store_k 1000000
.scan:
    push_local_addr other
    push coin
    call_builtin get_id
    store_pop
    push_local other
    jump_false .picked
    push_local_addr tx
    push_local x
    push_local y
    push_local other
    field_k x
    push_local other
    field_k y
    call_builtin fget_dist
    store_pop
    push_local tx
    push_local best
    lt
    jump_false .scan
    push_local_addr best
    push_local tx
    store_pop
    push_local_addr target
    push_local other
    store_pop
    jump .scan
.picked:
    push retarget
    store_k 0
    push_local_addr npts
    store_k 0
.have_target:
    push_local target
    jump_false .trail
    push_local tick
    push 12
    mod
    push 0
    eq
    push_local idx
    push_local npts
    ge
    or
    jump_false .follow
    push_local_addr npts
    push 1
    push_global gfx
    push GRID
    push TILE
    push_local target
    field_k x
    push_local target
    field_k y
    push_local_addr route
    push ROUTE_CELLS
    call_builtin path_find
    store_pop
    push_local_addr idx
    store_k 0
    push_local npts
    push 0
    ne
    jump_false .lost
    jump .follow
.lost:
    push retarget                       ; no way there: try the next coin
    store_k 1
.follow:
    push_local idx
    push_local npts
    lt
    jump_false .trail
    push_local_addr tx
    push_local_addr route
    push_local idx
    index_k 2
    load
    store_pop
    push_local_addr ty
    push_local_addr route
    push_local idx
    index_k 2
    add_k 1
    load
    store_pop
    push_local_addr angle
    push_local x
    push_local y
    push_local tx
    push_local ty
    call_builtin fget_angle
    store_pop
    push_local_addr speed
    store_k SHIP_SPEED
    push_local x
    push_local y
    push_local tx
    push_local ty
    call_builtin fget_dist
    push SHIP_SPEED
    gt
    jump_false .arrived
    push SHIP_SPEED
    call_builtin_drop advance
    jump .trail
.arrived:
    push_local_addr x
    push_local tx
    store_pop
    push_local_addr y
    push_local ty
    store_pop
    push_local_addr idx
    pre_inc
    pop
    jump .trail
.manual:
    ; Arrow keys or a joystick; a step into a wall is not taken.
    push_local_addr dx
    push 77
    call_builtin key
    push 75
    call_builtin key
    sub
    store_pop
    push_local_addr dy
    push 80
    call_builtin key
    push 72
    call_builtin key
    sub
    store_pop
    push_global joystick_enabled
    jump_false .keys_only
    push_local_addr dx
    push 0
    call_builtin get_joy_position
    push 100
    quot
    add_to
    pop
    push_local_addr dy
    push 1
    call_builtin get_joy_position
    push 100
    quot
    add_to
    pop
.keys_only:
    push_local dx
    push 0
    ne
    jump_false .vertical
    push_global gfx
    push GRID
    push TILE
    push_local x
    push_local dx
    push 9
    mul
    add
    push_local y
    call_builtin path_free
    jump_false .vertical
    push_local_addr x
    push_local dx
    push SHIP_SPEED
    mul
    add_to
    pop
.vertical:
    push_local dy
    push 0
    ne
    jump_false .turned
    push_global gfx
    push GRID
    push TILE
    push_local x
    push_local y
    push_local dy
    push 9
    mul
    add
    call_builtin path_free
    jump_false .turned
    push_local_addr y
    push_local dy
    push SHIP_SPEED
    mul
    add_to
    pop
.turned:
    push_local dx
    push 0
    ne
    push_local dy
    push 0
    ne
    or
    jump_false .trail
    push_local_addr speed
    store_k SHIP_SPEED
    push_local_addr angle
    push 0
    push 0
    push_local dx
    push_local dy
    call_builtin fget_angle
    store_pop
.trail:
    push_local tick                     ; a puff of exhaust every third frame
    push 3
    mod
    push 0
    eq
    jump_false .engine
    push_local x
    push_local y
    call_process puff
    pop
.engine:
    push_global hum_channel             ; the hum rises with the speed
    push 90
    push_local speed
    push 40
    mul
    push 200
    add
    call_builtin_drop change_sound
    frame
    jump .turn

; puff(x, y): a translucent ring of exhaust that shrinks away.
.process puff
    params 2
    param_local x
    param_local y
    push_local_addr coord_type
    store_k 1
    push_local_addr file
    push_global gfx
    store_pop
    push_local_addr graphic
    store_k 8
    push_local_addr flags
    store_k 4
    push_local_addr z
    store_k 5
.turn:
    frame
    push_local_addr size
    push 9
    sub_to
    push 20
    gt
    jump_false .gone
    jump .turn
.gone:
    end

; coin(): waits on a random free cell until the ship touches it.
.process coin
    .private t
    private_init
    params 0
    push_local_addr coord_type
    store_k 1
    push_local_addr file
    push_global gfx
    store_pop
    push_local_addr graphic
    store_k 3
.place:
    push_local_addr x
    push 1
    push 38
    call_builtin rand
    push TILE
    mul
    push 8
    add
    store_pop
    push_local_addr y
    push 1
    push 28
    call_builtin rand
    push TILE
    mul
    push 8
    add
    store_pop
    push_global gfx
    push GRID
    push TILE
    push_local x
    push_local y
    call_builtin path_free
    jump_false .place
.turn:
    frame
    push_local_addr t
    pre_inc
    pop
    push_local_addr size                ; a coin turning round: its width breathes
    push_local t
    push 10000
    mul
    call_builtin cos
    call_builtin abs
    push 10
    quot
    push 20
    add
    store_pop
    push ship
    call_builtin collision
    jump_false .turn
    push score
    push 10
    add_to
    pop
    push combo
    pre_inc
    pop
    push_global snd_coin                ; each coin in a row a little higher
    push 200
    push_global combo
    push 16
    mod
    push 24
    mul
    push 232
    add
    call_builtin_drop sound
    jump .place

; chaser(x, y): finds its way to the ship through the walls; a touch costs
; five points and sends the chaser home.
.process chaser
    .private home_x
    .private home_y
    .private tick
    .private idx
    .private npts
    .private tx
    .private ty
    .private int route[ROUTE_CELLS]
    private_init
    params 2
    param_local x
    param_local y
    push_local_addr home_x
    push_local x
    store_pop
    push_local_addr home_y
    push_local y
    store_pop
    push_local_addr coord_type
    store_k 1
    push_local_addr file
    push_global gfx
    store_pop
    push_local_addr graphic
    store_k 2
    push_local_addr z
    store_k -5
    push_local_addr tick
    push 0
    push 29
    call_builtin rand
    store_pop
.turn:
    push_local_addr tick
    pre_inc
    push 30
    mod
    push 0
    eq
    jump_false .follow
    push_local_addr npts
    push 1
    push_global gfx
    push GRID
    push TILE
    push_global player
    field_k x
    push_global player
    field_k y
    push_local_addr route
    push ROUTE_CELLS
    call_builtin path_find
    store_pop
    push_local_addr idx
    store_k 0
.follow:
    push_local idx
    push_local npts
    lt
    jump_false .touch
    push_local_addr tx
    push_local_addr route
    push_local idx
    index_k 2
    load
    store_pop
    push_local_addr ty
    push_local_addr route
    push_local idx
    index_k 2
    add_k 1
    load
    store_pop
    push_local_addr flags               ; facing where it goes: mirrored when heading left
    push_local tx
    push_local x
    lt
    store_pop
    push_local x
    push_local y
    push_local tx
    push_local ty
    call_builtin fget_dist
    push CHASER_SPEED
    gt
    jump_false .arrived
    push_local x
    push_local y
    push_local tx
    push_local ty
    call_builtin fget_angle
    push CHASER_SPEED
    call_builtin_drop x_advance
    jump .touch
.arrived:
    push_local_addr x
    push_local tx
    store_pop
    push_local_addr y
    push_local ty
    store_pop
    push_local_addr idx
    pre_inc
    pop
.touch:
    push_global shield
    push 0
    eq
    jump_false .next
    push ship
    call_builtin collision
    jump_false .next
    push_global snd_hit
    push 256
    push 256
    call_builtin_drop sound
    push score
    push_global score
    push 5
    sub
    push 0
    call_process at_least
    store_pop
    push combo
    store_k 0
    push shield
    store_k 60
    push_local_addr x
    push_local home_x
    store_pop
    push_local_addr y
    push_local home_y
    store_pop
    push_local_addr npts
    store_k 0
.next:
    frame
    jump .turn

.function at_least                      ; at_least(v, floor): the greater of the two
    .private v
    .private low
    private_init
    params 2
    param_local v
    param_local low
    push_local v
    push_local low
    lt
    jump_false .keep
    push_local low
    return
.keep:
    push_local v
    return

; spark(x, y, angle): flies out from the mouse pointer, turning and shrinking.
.process spark
    params 3
    param_local x
    param_local y
    param_local angle
    push_local_addr file
    push_global gfx
    store_pop
    push_local_addr graphic
    store_k 4
    push_local_addr z
    store_k -20
.turn:
    frame
    push 5
    call_builtin_drop advance
    push_local_addr size
    push 4
    sub_to
    push 30
    gt
    jump_false .gone
    jump .turn
.gone:
    end

; ---------------------------------------------------------------- the floor

.function meadow
    .private k
    .private a
    private_init
    push restore_type                   ; the sky above the horizon comes from the background
    store_k 1
    push_global gfx
    push 15
    call_builtin_drop put_screen
    push 0
    push_global gfx
    push 13
    push 14
    push 0
    push 52
    call_builtin_drop start_mode7
    push m7+2                           ; view height
    store_k 40
    push m7+3                           ; distance behind the camera
    store_k 72
    call_process rider
    pop
    push_local_addr k                   ; sixteen crystals round the lake
    store_k 0
.crystals:
    push 7
    push_local k
    push 22500
    mul
    call_builtin cos
    push 100
    mul
    push 1000
    quot
    push 256
    add
    push_local k
    push 22500
    mul
    call_builtin sin
    push 100
    mul
    push 1000
    quot
    push 256
    add
    call_process prop
    pop
    push_local_addr k
    pre_inc
    push 16
    lt
    jump_false .trees
    jump .crystals
.trees:
    push_local_addr k                   ; thirty trees beyond the road
    store_k 0
.tree:
    push_local_addr a
    push 0
    push 359999
    call_builtin rand
    store_pop
    push 6
    push_local a
    call_builtin cos
    push 190
    push 250
    call_builtin rand
    mul
    push 1000
    quot
    push 256
    add
    push_local a
    call_builtin sin
    push 190
    push 250
    call_builtin rand
    mul
    push 1000
    quot
    push 256
    add
    call_process prop
    pop
    push_local_addr k
    pre_inc
    push 30
    lt
    jump_false .texts
    jump .tree
.texts:
    push_global font_big
    push 160
    push 4
    push 1
    push "THE MEADOW"
    call_builtin_drop write
    push 3                              ; a dark band under the bottom line
    push 17
    push 9
    push 0
    push 0
    push 184
    push 319
    push 199
    call_builtin_drop draw
    push_global font_small
    push 6
    push 186
    push 0
    push "SCORE"
    call_builtin_drop write
    push_global font_small
    push 44
    push 186
    push 0
    push score
    call_builtin_drop write_int
    push_global font_small
    push 314
    push 186
    push 2
    push "left and right steer, up drives"
    call_builtin_drop write
    push scene_end
    push_global frame_no
    push FLOOR_FRAMES
    add
    store_pop
    call_process fade_in
    pop
    call_process until_scene_end
    pop
    call_process fade_out
    pop
    push 0
    call_builtin_drop stop_mode7        ; also removes the floor's processes
    push -1
    call_builtin_drop delete_draw
    push 0
    call_builtin_drop delete_text
    push_global hum_channel
    call_builtin_drop stop_sound
    push 0
    return

; rider(): the ship on the floor and the floor's camera. On its own it
; drives round the ring road.
.process rider
    .private ring
    .private speed
    private_init
    params 0
    push_local_addr coord_type
    store_k 2
    push_local_addr file
    push_global gfx
    store_pop
    push_local_addr graphic
    store_k 1
    push_local_addr x
    store_k 420
    push_local_addr y
    store_k 256
    push m7+1
    push_id
    store_pop
.turn:
    push_global autoplay
    jump_false .manual
    push_local_addr ring
    push 700
    add_to
    pop
    push_local_addr x
    push_local ring
    call_builtin cos
    push 164
    mul
    push 1000
    quot
    push 256
    add
    store_pop
    push_local_addr y
    push_local ring
    call_builtin sin
    push 164
    mul
    push 1000
    quot
    push 256
    sub
    neg
    store_pop
    push_local_addr angle
    push_local ring
    push 90000
    add
    store_pop
    push_local_addr speed
    store_k 2
    jump .engine
.manual:
    push_local_addr angle
    push 75
    call_builtin key
    push 77
    call_builtin key
    sub
    push 3000
    mul
    add_to
    pop
    push_local_addr speed
    push 72
    call_builtin key
    push 3
    mul
    push 80
    call_builtin key
    push 2
    mul
    sub
    store_pop
    push_local speed
    call_builtin_drop advance
.engine:
    push_global hum_channel
    push 90
    push_local speed
    call_builtin abs
    push 40
    mul
    push 200
    add
    call_builtin_drop change_sound
    frame
    jump .turn

; prop(graphic, x, y): a tree or a crystal standing on the floor; crystals
; float up and down.
.process prop
    .private t
    private_init
    params 3
    param_local graphic
    param_local x
    param_local y
    push_local_addr coord_type
    store_k 2
    push_local_addr file
    push_global gfx
    store_pop
    push_local_addr t
    push 0
    push 99
    call_builtin rand
    store_pop
.turn:
    push_local graphic
    push 7
    eq
    jump_false .still
    push_local_addr t
    pre_inc
    pop
    push_local_addr height
    push_local t
    push 8000
    mul
    call_builtin sin
    push 8
    mul
    push 1000
    quot
    push 12
    add
    store_pop
.still:
    frame
    jump .turn
