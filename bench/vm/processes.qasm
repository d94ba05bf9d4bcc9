; Process cost: the main process creates WORKERS processes, then lets FRAMES
; frames pass. Every worker does, once per frame,
;
;     x += 1; total++; frame;
;
; (nine instructions with the loop's jump). Ends with `total` through `exit`:
; WORKERS x FRAMES, since the workers run in frames 1..FRAMES and main ends
; the run at the start of the frame after. bench/vm/run changes WORKERS and
; FRAMES; keep the two lines' form.
.const WORKERS = 10000
.const FRAMES = 100

; Room for every block, however large WORKERS is.
.process_limit WORKERS + 2

.global total
.global made
.global frames

.process main
    params 0
.spawn:
    push_global made        ; while (made < WORKERS) worker(); made++; end
    push WORKERS
    lt
    jump_false .spawned
    call_process worker
    pop
    push made
    post_inc
    pop
    jump .spawn
.spawned:
.tick:
    push_global frames      ; while (frames < FRAMES) frame; frames++; end
    push FRAMES
    lt
    jump_false .done
    frame
    push frames
    post_inc
    pop
    jump .tick
.done:
    push_global total       ; exit(itoa(total), 0);
    call_builtin itoa
    push 0
    call_builtin exit

.process worker
    params 0
.loop:
    push_local_addr x       ; x += 1;
    push 1
    add_to
    pop
    push total              ; total++;
    post_inc
    pop
    frame
    jump .loop
