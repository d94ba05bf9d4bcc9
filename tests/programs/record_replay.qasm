; A recorded session replays to the same frames. The setup's events are
; pushed into SDL's own queue at their frames (QORA_TEST_PUSH_EVENTS, as if
; a person pressed and moved; the joystick lines move SDL's virtual
; joystick of QORA_TEST_JOYSTICK), during a --record run in real time; main
; draws a pixel at the pointer each frame in a colour made of the key code,
; the character, the modifier bits and the left button, one where joystick
; axes 0 and 1 point in a colour from button 2, and a random one.
; The recording holds exactly those events, with `ascii` and `mod` only
; where the pushed ones differ from what a script would take, the
; joystick's axes at the first frame (so the replay has a joystick) and
; every later change of it, and a closing quit at the last frame; --input
; with it gives the same hash file, in both interpreter forms.
; setup: printf '%s\n' '3 mouse 10 20' '4 key down 42' '4 key down 30' '5 key up 30 mod 0' '5 key up 42' '6 key down 30 ascii 97' '6 key down 30 ascii 1 mod 0x44' '7 key up 30 mod 0x40' '8 button down 1' '8 mouse 11 20' '9 mouse 12 21' '10 button up 1' '12 key down 57' '12 key down 57' '13 key up 57' '14 joy axis 1 -32768' '14 joy button down 2' '16 joy button up 2' '16 joy axis 1 0' '17 joy axis 0 20000' > pushes.txt
; setup: printf '%s\n' '1 joy axis 0 0' '1 joy axis 1 0' '1 joy axis 2 0' '1 joy axis 3 0' '3 mouse 10 20' '4 key down 42' '4 key down 30' '5 key up 30 mod 0x00' '5 key up 42' '6 key down 30' '6 key down 30 ascii 1 mod 0x44' '7 key up 30 mod 0x40' '8 button down 1' '8 mouse 11 20' '9 mouse 12 21' '10 button up 1' '12 key down 57' '12 key down 57' '13 key up 57' '14 joy axis 1 -32768' '14 joy button down 2' '16 joy axis 1 0' '16 joy button up 2' '17 joy axis 0 20000' '20 quit' > expected.txt
; command: QORA_TEST_JOYSTICK=1 QORA_TEST_PUSH_EVENTS=pushes.txt "$QORA" --record session.txt --hash live.txt "$QOR"
; check: grep -v '^#' session.txt | diff expected.txt -
; check: "$QORA" --input session.txt --hash replay.txt "$QOR"; cmp live.txt replay.txt && test "$(wc -l < replay.txt)" -eq 19
; check: QORA_TRANSLATE=0 "$QORA" --input session.txt --hash plain.txt "$QOR"; QORA_TRANSLATE=1 "$QORA" --input session.txt --hash threaded.txt "$QOR"; cmp plain.txt threaded.txt && cmp live.txt plain.txt
; check: "$QORA" --hash no_input.txt "$QOR"; ! cmp -s live.txt no_input.txt
.set restore_type = 1
.include "report.inc"
.global turn

.process main
.again:
    push turn
    pre_inc
    push 20
    eq
    jump_false .draw
    push 0
    push 0
    call_builtin exit
.draw:
    push_global mouse
    push_global mouse+1
    push_global scan_code
    push_global ascii
    add
    push_global shift_state
    add
    push_global mouse+9
    push 100
    mul
    add
    call_builtin_drop put_pixel
    push 0
    call_builtin get_joy_position
    push 2
    quot
    push 160
    add
    push 1
    call_builtin get_joy_position
    push 4
    quot
    push 100
    add
    push 2
    call_builtin get_joy_button
    push 5
    mul
    push 10
    add
    call_builtin_drop put_pixel
    push 0
    push 319
    call_builtin rand
    push 150
    push 1
    push 255
    call_builtin rand
    call_builtin_drop put_pixel
    frame
    jump .again
