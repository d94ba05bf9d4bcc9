; Runs until the user ends it: one frame after another, nothing drawn.
.process main
.loop:
    frame
    jump .loop
