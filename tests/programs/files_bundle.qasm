; A bundled game: qora-bundle appends the program and a zip archive to the
; run-time; started by name (and from a folder with "resources", which it
; changes into) its `load` finds the data file in the appended archive,
; in any letter case, and a name found nowhere gives 0.
; setup: printf 'from the archive' > level.dat && perl -MIO::Compress::Zip=zip,\$ZipError -e 'zip "level.dat" => "data.zip" or die $ZipError' && rm level.dat
; setup: "$(dirname "$QORA")/qora-bundle" "$QOR" data.zip -o game
; setup: mkdir -p resources
; command: "$PWD/game"
; expect-contains: |from the archive 0
; check: ! "$(dirname "$QORA")/qora-bundle" "$QOR" -o again --runtime game
; check: ! "$(dirname "$QORA")/qora-bundle" level.dat -o again
.include "report.inc"
.global string buf[100]

.process main
    push '|'
    call_process text
    pop
    push "LEVEL.DAT"
    push buf
    call_builtin load
    pop
    push buf
    call_process text
    pop
    push "missing.dat"
    push buf
    call_builtin load
    call_process num
    pop
    call_process done
