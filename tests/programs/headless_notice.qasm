; Started without a display and without SDL settings, the run-time goes on
; headless through SDL's dummy drivers and says so once on standard error.
; command: env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER "$QORA" "$QOR"
; expect-stdout: ran
; check: test "$(grep -c . stderr.txt)" -eq 1 && grep -qx "qora: no display could be opened; running headless" stderr.txt
; check: out=$(DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER= "$QORA" "$QOR" 2>&1 >/dev/null); test "$(grep -c "running headless" <<< "$out")" -eq 1
.process main
    push "ran"
    push 0
    call_builtin exit
