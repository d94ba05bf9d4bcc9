; A program whose process blocks cannot exist (fewer public local cells than
; the reserved ones) is refused before anything runs.
; expect-stdout: Error: This program cannot be run: its process blocks have an impossible size.
; expect-status: 26
.header public_local_count = 12
.process main
    end
