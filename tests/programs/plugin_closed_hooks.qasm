; A library closed while its hooks are in use: the program ends by running
; out of processes, so the shut-down unloads the probe (its end entry reports
; that its process_active_palette hook ran) and then fades the palette to
; black, which would call that hook inside the closed library if it were
; not dropped. The run ends normally instead.
; setup: mkdir p && cp "$PLUGINS/tp_probe_quiet.so" p/
; command: set -o pipefail; "$QORA" "$QOR" | sed -E '/^[a-z_]+\[[0-9]+\] /d'
; expect-stdout: Loading dll [./p/tp_probe_quiet.so]
; expect-stdout: end probe 1
; expect-status: 26
.process main
    load_plugin "p/tp_probe_quiet.so"
    frame
    frame
    end
