; The start-up search of the working directory, in name order. a_plain has
; no "Autoload": closed again, its post_process_buffer export withdrawn.
; b_auto declares "Autoload" and stays; c_plain stays too, as "Autoload" is
; then in the list. d_nomain and e_nolib fail with their lines, and what
; e_nolib exported (a background_to_buffer hook, "Autoload") is withdrawn.
; Functions registered during the search are ignored: no line, and number 0
; does nothing (55 stays). The hooks of the kept plug-ins run although the
; last load of the search failed: c_plain's post_process_buffer in each of
; the 3 frames, b_auto's post_process after each of the 2 turns that follow
; the first frame's end. With QORA_NO_PLUGINS=1 nothing is loaded.
; setup: cp "$PLUGINS/tp_plain.so" a_plain.so && cp "$PLUGINS/tp_auto.so" b_auto.so && cp "$PLUGINS/tp_plain.so" c_plain.so
; setup: cp "$PLUGINS/tp_nomain.so" d_nomain.so && cp "$PLUGINS/tp_nolib.so" e_nolib.so
; command: set -o pipefail; "$QORA" "$QOR" | sed -E '/^SDL KEY INIT$/d; /^Mix_Init error: /d; /^(None|((FLAC|MOD|MP3|OGG|FLUIDSYNTH) )+)$/d'
; expect-stdout: Loading dll [./a_plain.so]
; expect-stdout: main plain
; expect-stdout: Loading dll [./b_auto.so]
; expect-stdout: main auto
; expect-stdout: Loading dll [./c_plain.so]
; expect-stdout: main plain
; expect-stdout: Loading dll [./d_nomain.so]
; expect-stdout: Couldn't find QOR entrypoint
; expect-stdout: Loading dll [./e_nolib.so]
; expect-stdout: main nolib
; expect-stdout: Couldn't find QOR qorlibrary
; expect-stdout: end plain 3
; expect-stdout: end auto 2
; expect-stdout: 55
; check: out=$(QORA_NO_PLUGINS=1 "$QORA" "$QOR") && ! grep -q "dll\|main\|end" <<<"$out" && grep -q "^55$" <<<"$out"
.include "report.inc"
.process main
    frame
    frame
    frame
    push 55
    call_plugin 0
    call_process num
    pop
    call_process done
