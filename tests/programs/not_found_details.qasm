; A game file found nowhere keeps the built-in's own error report (all
; ignored here, so the run goes on) and adds one line on standard error
; naming the file and the places looked in: the working folder, and the
; data archive when there is one and the built-in searches it (fopen reads
; only the folder). The second run has a data archive "data.qor" beside it.
; setup: printf '%s\n' 'd=$(pwd -P)' 'for n in fpg map pal fnt wav ogg dat; do echo "qora: gone.$n: not found (looked in the folder $d$1)"; done' 'echo "qora: gone.txt: not found (looked in the folder $d)"' > want.sh
; command: "$QORA" "$QOR" 2>err.txt
; expect-status: 26
; expect-contains: failed to load
; check: bash want.sh '' > want.txt && diff want.txt err.txt
; check: mkdir -p arch && cd arch && printf 'PK\005\006' > data.qor && head -c 18 /dev/zero >> data.qor && { "$QORA" "$QOR" >/dev/null 2>err.txt; bash ../want.sh ', the data archive' > want.txt && diff want.txt err.txt; }
.global buffer[16]
.process main
    push 105
    call_builtin_drop ignore_error
    push 143
    call_builtin_drop ignore_error
    push 102
    call_builtin_drop ignore_error
    push 114
    call_builtin_drop ignore_error
    push 128
    call_builtin_drop ignore_error
    push 167
    call_builtin_drop ignore_error
    push "gone.fpg"
    call_builtin_drop load_fpg
    push "gone.map"
    call_builtin_drop load_map/pcx
    push "gone.pal"
    call_builtin_drop load_pal
    push "gone.fnt"
    call_builtin_drop load_fnt
    push "gone.wav"
    push 0
    call_builtin_drop load_pcm
    push "gone.ogg"
    push 0
    call_builtin_drop load_song
    push "gone.dat"
    push buffer
    call_builtin_drop load
    push "gone.txt"
    push "r"
    call_builtin_drop fopen
    end
