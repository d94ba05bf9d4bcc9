; A raw sound made by the test (a fifth of a second) plays on the first
; channel, twice as fast, and ends by itself while the game runs frames.
; Printed: the sound, its channel, is_playing_sound for all channels right
; after the start, then the ended channel's state.
; setup: head -c 2205 /dev/zero | tr '\0' '\232' > beep.pcm
; expect-stdout: 0 0 1 0
.include "report.inc"
.global snd
.global chan

.process main
    push snd
    push "beep.pcm"
    push 0
    call_builtin load_pcm
    store_pop
    push_global snd
    call_process num
    pop
    push chan
    push_global snd
    push 256
    push 512
    call_builtin sound
    store_pop
    push_global chan
    call_process num
    pop
    push -1
    call_builtin is_playing_sound
    call_process num
    pop
.wait:
    frame
    push_global chan
    call_builtin is_playing_sound
    jump_false .ended
    jump .wait
.ended:
    push_global chan
    call_builtin is_playing_sound
    call_process num
    pop
    call_process done
