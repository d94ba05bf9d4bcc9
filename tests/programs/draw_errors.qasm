; A drawing refused by its type reports error 173 by number and name and
; ends the run; the drawing accepted before it was not disturbed.
; expect-contains: Error 173 (draw)
; expect-status: 26
.process main
    push 3
    push 15
    push 15
    push 0
    push 0
    push 0
    push 10
    push 10
    call_builtin_drop draw
    frame
    push 6
    push 15
    push 15
    push 0
    push 0
    push 0
    push 10
    push 10
    call_builtin draw
    end
