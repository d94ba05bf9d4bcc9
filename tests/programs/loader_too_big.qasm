; A program whose data would not fit its memory image is refused.
; expect-stdout: Error: This program cannot be run: its code and data do not fit in its memory image.
; expect-status: 26
.header h9 = 0x7FFFFFF0
.process main
    end
