; raw_file.qasm: the directives that set the file's bytes directly, as the
; loader tests use them, and raw cells in code.
.kind 0x90
.filebytes 0 = 'Q', 'R'
.filebytes 3 = "compiled by qasm", 0
.trailer "tail", 0, 1, 2
.header h4 = 0x12345678
.header h7 = -1
.length 4 * (image_end - 9) - 2      ; the last cell stored only in part

.process main
    jump $+3                         ; lands on the operand of the push below
    push 29                          ; 29 is frame
    .cell 0x103                      ; an opcode cell that runs as or
    .cell 0x119, 302                 ; call_builtin with code 302 (runs as 46)
    push "bye"
    push 0
    call_builtin exit
table:
    .cell 1, -1, 0xDAD00009
    .bytes "text in code", 0
    .zero 5
    .cell 0x00AB0000                 ; the 0xAB byte is not stored
image_end:
