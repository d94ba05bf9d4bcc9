# Shared by the window tests (sourced): `fail` reports and stops the run-time
# started as $pid; `find_window` waits up to ten seconds for qora's window
# and sets $win.
fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; cat stderr.txt; exit 1; }
find_window() {
    win=""
    for _ in $(seq 100); do
        win=$(xdotool search --name '^QORA$' 2>/dev/null | head -n 1)
        [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "$win" ] || fail "no window named QORA${1:+ $1}"
    sleep 0.5
}
