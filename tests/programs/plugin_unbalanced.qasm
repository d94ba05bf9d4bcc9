; A plug-in function that leaves two values where its one result belongs
; ends the run with the checked error of the stack, naming the function.
; setup: mkdir p && cp "$PLUGINS/tp_probe_quiet.so" p/
; expect-contains: Error: the plug-in function probe_unbalanced left the stack unbalanced
; expect-status: 26
.process main
    load_plugin "p/tp_probe_quiet.so"
    call_plugin 3
    end
