// Built-in dispatch. `function()` reads the built-in code from the cell at
// `ip` (low 8 bits), moves `ip` past it, records the code in `v_function`
// and runs the built-in; codes above 165 do nothing.
//
// A built-in with n parameters finds them on the stack, the first at
// `pila[sp - n + 1]`, and replaces them by one result. `builtin_params`
// checks that the stack holds them (ending the run with a clear error when a
// program pushed fewer) and `builtin_result` leaves the result (checking the
// same, so a built-in that ignores its parameters is safe too).
#pragma once

#include <cstdint>

#include "vm/mem.h"

using BuiltinFn = void (*)();

void function();

// Handler of a code, or null when its subsystem is not built yet.
BuiltinFn builtin_handler(int code);

int32_t* builtin_params(int n);
[[noreturn]] void builtin_stack_overflow();

inline void builtin_result(int n, int32_t value)
{
    if (n == 0) {
        if (sp >= layout::stack_cells - 1) [[unlikely]] builtin_stack_overflow();
        pila[++sp] = value;
        return;
    }
    *builtin_params(n) = value;   // checks the stack holds the n parameters
    sp -= n - 1;
}
