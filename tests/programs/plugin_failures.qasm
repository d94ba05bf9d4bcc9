; The failure lines of loading. A missing file: "Not found". A name longer
; than the path holds (300 characters): refused with "Not found", never cut
; into another name. A library without a main entry, and one without a
; library entry: their lines; after either, imports answer null until the next
; load (the probe's import test gives 1, then 0 after the failure, then 1
; after a good load). What the failed library exported is withdrawn, so its
; background_to_buffer hook is never looked up (calling it would crash);
; the hooks of the loaded plug-ins are found all the same at the first
; frame's end, although the last load failed (pre_process_buffer ran once). Backslashes become slashes, in the program's string too,
; and the plug-in is found below the working directory.
; setup: mkdir -p p/sub && cp "$PLUGINS/tp_probe_quiet.so" "$PLUGINS/tp_nomain.so" "$PLUGINS/tp_nolib.so" "$PLUGINS/tp_a.so" p/ && cp "$PLUGINS/tp_a.so" p/sub/
; command: set -o pipefail; "$QORA" "$QOR" | sed -E 's/^([a-z_0-9]+\[[0-9]+\]) [0-9a-f]+ /\1 ADDR /'
; expect-stdout: Loading dll [./p/tp_probe_quiet.so]
; expect-stdout: probe_count[0] ADDR 1 
; expect-stdout: probe_value[1] ADDR 1 
; expect-stdout: probe_imports[2] ADDR 0 
; expect-stdout: probe_unbalanced[3] ADDR 0 
; expect-stdout: probe_pixel[4] ADDR 2 
; expect-stdout: Loading dll [./missing.so]
; expect-stdout: Not found
; expect-stdout: Loading dll [./xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.so]
; expect-stdout: Not found
; expect-stdout: Loading dll [./p/tp_nomain.so]
; expect-stdout: Couldn't find QOR entrypoint
; expect-stdout: Loading dll [./p/sub/tp_a.so]
; expect-stdout: main a
; expect-stdout: a_f0[5] ADDR 1 
; expect-stdout: a_f1[6] ADDR 1 
; expect-stdout: Loading dll [./p/tp_a.so]
; expect-stdout: main a
; expect-stdout: a_f0[7] ADDR 1 
; expect-stdout: a_f1[8] ADDR 1 
; expect-stdout: Loading dll [./p/tp_nolib.so]
; expect-stdout: main nolib
; expect-stdout: Couldn't find QOR qorlibrary
; expect-stdout: end a
; expect-stdout: end a
; expect-stdout: end probe 1
; expect-stdout: 1 1 0 1 0 p/sub/tp_a.so 102 1
.include "report.inc"
.global string name[20]
.process main
    load_plugin "p/tp_probe_quiet.so"
    call_plugin 2
    call_process num
    pop
    load_plugin "missing.so"
    call_plugin 2
    call_process num
    pop
    load_plugin "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.so"
    load_plugin "p/tp_nomain.so"
    call_plugin 2
    call_process num
    pop
    push name
    push "p\\sub\\tp_a.so"
    string_assign
    pop
    load_plugin name
    call_plugin 2
    call_process num
    pop
    load_plugin "p/tp_a.so"
    load_plugin "p/tp_nolib.so"
    call_plugin 2
    call_process num
    pop
    push out
    push ' '
    string_append
    pop
    push name
    call_process text
    pop
    push 1
    call_plugin 8
    call_process num
    pop
    frame
    push 8
    call_plugin 0
    call_process num
    pop
    call_process done
