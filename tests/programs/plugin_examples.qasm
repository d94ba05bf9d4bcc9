; The example plug-ins together. capture.so and saver.so load by themselves
; from the working directory; silhouette.so is loaded by the program. The
; capture file gets one record per presented frame ("QFRM", width, height,
; palette, pixels); the sprite (graphic 3 of a.fpg, 2 x 1 with its centre at
; 1, 0, placed at 50, 60) shows as two pixels of colour 15 in at least one
; record; the saver (started at once with a delay of 0, ended by itself after
; 2 frames) fills whole records with its stripes (colours 16..31), presented
; through the capture hook too.
; setup: cp "$PLUGINS/capture.so" "$PLUGINS/saver.so" . && mkdir p && cp "$PLUGINS/silhouette.so" p/
; setup: { printf 'fpg\032\r\n\000\000'; head -c 1344 /dev/zero; printf '\003\000\000\000\106\000\000\000'; head -c 44 /dev/zero; printf '\002\000\000\000\001\000\000\000\000\000\000\000\011\012'; } > a.fpg
; command: QORA_SAVER_DELAY=0 QORA_SAVER_FRAMES=2 "$QORA" "$QOR"
; expect-contains: Loading dll [./p/silhouette.so]
; expect-contains: done
; check: test "$(head -c 4 capture.qfr)" = QFRM && test "$(od -An -tu4 -j 4 -N 8 capture.qfr | tr -s ' ')" = " 320 200"
; check: s=$(stat -c %s capture.qfr); test $((s % 64780)) -eq 0 && test $((s / 64780)) -ge 4
; check: n=$(( $(stat -c %s capture.qfr) / 64780 )); hit=0; for i in $(seq 0 $((n-1))); do p=$(od -An -tu1 -j $((i*64780+780+60*320+49)) -N 2 capture.qfr | tr -s ' '); [ "$p" = " 15 15" ] && hit=1; done; [ $hit = 1 ]
; check: n=$(( $(stat -c %s capture.qfr) / 64780 )); hit=0; for i in $(seq 0 $((n-1))); do p=$(od -An -tu1 -j $((i*64780+780)) -N 64000 capture.qfr | tr -s ' ' '\n' | grep -v '^$' | sort -un | tr '\n' ' '); [ "$p" = "16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 " ] && hit=1; done; [ $hit = 1 ]
.include "report.inc"
.process main
    load_plugin "p/silhouette.so"
    push "a.fpg"
    call_builtin load_fpg
    pop
    call_process sprite
    pop
    frame
    frame
    frame
    frame
    push out
    push "done"
    string_append
    pop
    call_process done

.process sprite
    push_local_addr x
    push 50
    store_pop
    push_local_addr y
    push 60
    store_pop
    push_local_addr graphic
    push 3
    store_pop
.loop:
    frame
    jump .loop
