; sum.qasm: adds 1..10 through a function and ends with "sum = 55".
.global total                       ; one cell, 0 at start
.global string line[31]             ; string variable, up to 31 characters

.process main
    .private i = 1                  ; private local of main, starts at 1
    private_init                    ; private_init with i's initial value inline
.loop:
    push_local i                    ; while i <= 10
    push 10
    le
    jump_false .done
    push_local i
    call_process add                ; add(i): a function, so main waits for it
    pop                             ; drop its value (the running total)
    push_local_addr i               ; i++
    post_inc
    pop
    jump .loop
.done:
    push line
    push "sum = "                   ; literal: its cell index in the pool
    string_assign                   ; line = "sum = "; leaves line
    push_global total
    call_builtin itoa               ; digits of total in a temporary string
    string_append                   ; line += digits; leaves line
    push 0                          ; exit status
    call_builtin exit               ; prints line, ends the run

.function add                       ; add(n): total += n; return total
    .private n
    private_skip                    ; n has no initial value
    params 1
    param_local n                   ; n = the caller's argument
    push total
    push_local n
    add_to                          ; total += n; leaves the new total
    return
