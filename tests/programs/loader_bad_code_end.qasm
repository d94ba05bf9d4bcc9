; A program whose code end lies below the predefined cells is refused
; before anything runs.
; expect-stdout: Error: This program cannot be run: its code end lies outside any memory image.
; expect-status: 26
.header code_end = 5
.process main
    end
