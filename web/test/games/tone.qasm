; Plays "tone.wav" once at the frequency given as the game's argument (256 =
; its own speed) and full volume, and ends when it has stopped playing.
.global snd
.global chan
.global string line[20]
.process main
    push snd
    push "tone.wav"
    push 0
    call_builtin load_pcm
    store_pop
    push chan
    push_global snd
    push 256
    push_global argv+1
    call_builtin calculate
    call_builtin sound
    store_pop
.wait:
    frame
    push_global chan
    call_builtin is_playing_sound
    jump_false .ended
    jump .wait
.ended:
    frame
    frame
    push line
    push "played"
    string_assign
    push 0
    call_builtin exit
