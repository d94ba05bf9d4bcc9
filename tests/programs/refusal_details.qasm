; Every refusal of the loader keeps its one line on standard output and
; adds one line on standard error naming the file and the cause. Each check
; runs one damaged copy of this program: status 26, the standard output
; line, the standard error line.
; setup: mkdir adir.qor && printf 'file text' > text.qor && printf 'file\001text' > binary.qor && mkfifo fifo.qor
; setup: printf '; Q\n.process main\n' > hello.qasm && printf '\xc3\xa9s caf\xc3\xa9\n' > utf8.txt
; setup: cp "$QOR" kind73.qor && printf '\x73' | dd of=kind73.qor bs=1 seek=2 conv=notrunc 2>/dev/null
; setup: head -c 300 "$QOR" > short_header.qor && head -c 2 "$QOR" > two_bytes.qor
; setup: head -c 650 "$QOR" > short_stream.qor
; setup: cp "$QOR" corrupt.qor && printf 'garbage!' | dd of=corrupt.qor bs=1 seek=642 conv=notrunc 2>/dev/null
; setup: cp "$QOR" kind2.qor && printf '\x02' | dd of=kind2.qor bs=1 seek=602 conv=notrunc 2>/dev/null
; setup: cp "$QOR" huge.qor && printf '\xf0\xff\xff\x7f' | dd of=huge.qor bs=1 seek=638 conv=notrunc 2>/dev/null
; setup: printf '%s\n' 'out=$("$QORA" "$1" 2>err.txt); st=$?' 'test $st -eq 26 || { echo "status $st"; exit 1; }' 'test "$out" = "$2" || { echo "stdout [$out]"; exit 1; }' 'test "$(cat err.txt)" = "$3" || { echo "stderr [$(cat err.txt)]"; exit 1; }' > refused.sh
; check: bash refused.sh no_such.qor 'Error: Needs a QOR executable to load!' 'qora: no_such.qor: No such file or directory'
; check: bash refused.sh adir.qor 'Error: Needs a QOR executable to load!' 'qora: adir.qor: is a directory'
; check: timeout 10 bash refused.sh fifo.qor 'Error: Needs a QOR executable to load!' 'qora: fifo.qor: is a named pipe (FIFO), not a regular file'
; check: bash refused.sh /dev/null 'Error: Needs a QOR executable to load!' 'qora: /dev/null: is a character device, not a regular file'
; check: bash refused.sh text.qor 'Unknown qor code, aborting' $'qora: text.qor: not a compiled program (first byte 0x66, kind byte 0x6C)\nqora: text.qor: this looks like qasm source: assemble it first with qasm text.qor -o GAME.qor'
; check: bash refused.sh hello.qasm 'Unknown qor code, aborting' $'qora: hello.qasm: not a compiled program (first byte 0x3B, kind byte 0x51)\nqora: hello.qasm: this looks like qasm source: assemble it first with qasm hello.qasm -o hello.qor'
; check: bash refused.sh utf8.txt '' $'qora: utf8.txt: its kind byte 0x73 marks a program this run-time does not run\nqora: utf8.txt: this looks like qasm source: assemble it first with qasm utf8.txt -o GAME.qor'
; check: bash refused.sh binary.qor 'Unknown qor code, aborting' 'qora: binary.qor: not a compiled program (first byte 0x66, kind byte 0x6C)'
; check: bash refused.sh kind73.qor '' 'qora: kind73.qor: its kind byte 0x73 marks a program this run-time does not run'
; check: bash refused.sh two_bytes.qor 'Error: Needs a QOR executable to load.' 'qora: two_bytes.qor: not a compiled program (2 bytes, too short for a kind byte)'
; check: bash refused.sh short_header.qor 'Error: Needs a QOR executable to load.' 'qora: short_header.qor: the file ends before its header (300 bytes, the header ends at byte 642)'
; check: bash refused.sh kind2.qor 'Error: Needs a QOR executable to load.' 'qora: kind2.qor: not a compiled program (program kind 2, not 0 or 1)'
; check: bash refused.sh short_stream.qor 'Error: Out of memory!' 'qora: short_stream.qor: the compressed data ends early'
; check: bash refused.sh corrupt.qor 'Error: Out of memory!' 'qora: corrupt.qor: its compressed data is damaged'
; check: bash refused.sh huge.qor 'Error: This program cannot be run: its code and data do not fit in its memory image.' 'qora: huge.qor: cannot be run: its code and data do not fit in its memory image'
; check: out=$("$QORA" 2>err.txt); test $? -eq 26 && test "$(tail -n 1 <<< "$out")" = "Error: Needs a QOR executable to load." && test "$(cat err.txt)" = "qora: no program file named (usage: qora GAME.qor [ARGUMENTS...]; qora --help)"
; expect-stdout: ran
.process main
    push "ran"
    push 0
    call_builtin exit
