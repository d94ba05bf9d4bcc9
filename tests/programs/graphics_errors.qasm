; A built-in of the graphic files reports its error by number and name and
; ends the run: new_map with its centre outside the graphic is error 155.
; expect-contains: Error 155 (new_map)
; expect-status: 26
.process main
    push 10
    push 10
    push 10
    push 0
    push 1
    call_builtin new_map
    end
