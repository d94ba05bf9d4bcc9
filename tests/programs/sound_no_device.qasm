; Without an audio device the game runs on: sounds and songs cannot be
; made (-1, no error, a line saying sound is off), the sound built-ins
; answer as for an idle mixer, and standard error says once that audio
; could not start (and nothing about the rest of SDL, which starts).
; setup: head -c 100 /dev/urandom > s.pcm
; command: SDL_AUDIODRIVER=no-such-driver "$QORA" "$QOR"
; expect-stdout: Mix_LoadWAV: sound is off
; expect-stdout: Mix_LoadMUS: sound is off
; expect-stdout: -1 -1 -1 0 0
; check: test "$(grep -c '^Unable to initialize audio: ' stderr.txt)" = 1
; check: ! grep -q 'SDL start-up failed' stderr.txt
.include "report.inc"

.process main
    push "s.pcm"
    push 0
    call_builtin load_pcm
    call_process num
    pop
    push "s.pcm"
    push 1
    call_builtin load_song
    call_process num
    pop
    push 0
    push 256
    push 256
    call_builtin sound
    call_process num
    pop
    push -1
    call_builtin is_playing_sound
    call_process num
    pop
    frame
    call_builtin is_playing_song
    call_process num
    pop
    call_process done
