; Started without a display and without SDL settings, the run-time goes on
; headless through SDL's dummy drivers and says so once on standard error,
; when a game is about to run: not before the banner of a run without a
; program, nor before a refusal.
; command: env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER "$QORA" "$QOR"
; expect-stdout: ran
; check: test "$(grep -c . stderr.txt)" -eq 1 && grep -qx "qora: no display could be opened; running headless" stderr.txt
; check: out=$(DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER= "$QORA" "$QOR" 2>&1 >/dev/null); test "$(grep -c "running headless" <<< "$out")" -eq 1
; check: env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER "$QORA" > banner.txt 2> banner_err.txt; test $? -eq 26 && grep -qx "Error: Needs a QOR executable to load." banner.txt && ! grep -q headless banner_err.txt
; check: env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER "$QORA" missing.qor 2> missing_err.txt; test $? -eq 26 && grep -q "missing.qor" missing_err.txt && ! grep -q headless missing_err.txt
.process main
    push "ran"
    push 0
    call_builtin exit
