; A sound file found nowhere ends the run with error 128.
; expect-contains: Error 128 (load_pcm/wav)
; expect-status: 26
.process main
    push "nowhere.wav"
    push 0
    call_builtin load_pcm
    end
