; Private counts that pass the 32-bit limits: explicit operands near the
; limit, then a group of large arrays; the counts wrap.
.process main
    private_skip 0x7FFFFFFF
    private_skip 0x7FFFFFFF
    .private int a[16777216]
    .private int b[16777216]
    private_skip
    private_skip 4294967295
    .private int c[16777216]
    private_skip
    end
