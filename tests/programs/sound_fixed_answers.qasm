; The sound, CD, animation and mixer built-ins that answer without effect:
; play_cd gives its track, set_song_pos and change_channel their argument,
; song(200) its argument; the others 0. set_volume keeps the master,
; effects and CD volume cells in 0..15 (20 -> 15, -4 -> 0, 9 stays).
; A game loop waiting for frame_fli to give 0 stops at once.
; expect-stdout: 3 0 0 0 0 0 0 0 77 0 0 0 0 2 200 0 15 0 9
.include "report.inc"
.set setup+5 = 20, -4, 9

.process main
    push 3
    push 0
    call_builtin play_cd
    call_process num
    pop
    call_builtin stop_cd
    call_process num
    pop
    call_builtin is_playing_cd
    call_process num
    pop
    push 1
    push 2
    push 3
    call_builtin start_fli
    call_process num
    pop
    call_builtin frame_fli
    call_process num
    pop
    call_builtin end_fli
    call_process num
    pop
    call_builtin reset_fli
    call_process num
    pop
    call_builtin reset_sound
    call_process num
    pop
    push 77
    call_builtin set_song_pos
    call_process num
    pop
    call_builtin get_song_pos
    call_process num
    pop
    call_builtin get_song_line
    call_process num
    pop
    call_builtin is_playing_song
    call_process num
    pop
    call_builtin stop_song
    call_process num
    pop
    push 2
    push 900
    push 300
    call_builtin change_channel
    call_process num
    pop
    push 200
    call_builtin song
    call_process num
    pop
    call_builtin set_volume
    call_process num
    pop
    push_global setup+5
    call_process num
    pop
    push_global setup+6
    call_process num
    pop
    push_global setup+7
    call_process num
    pop
    call_process done
