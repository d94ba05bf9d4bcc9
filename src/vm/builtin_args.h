// The built-in call convention. A built-in with n parameters finds them on
// the stack, the first at `pila[sp - n + 1]`, and replaces them by one
// result. `builtin_params` checks that the stack holds them (ending the run
// with a clear error when a program pushed fewer) and `builtin_result`
// leaves the result (checking the same, so a built-in that ignores its
// parameters is safe too).
#pragma once

#include <cstdint>

#include "vm/layout.h"

extern int32_t pila[layout::stack_cells];
extern int32_t sp;

// The run-ending reports of the two checks (in vm/call.cpp).
[[noreturn]] void builtin_params_missing();
[[noreturn]] void builtin_stack_overflow();

inline int32_t* builtin_params(int n)
{
    if (sp + 1 < n || sp >= layout::stack_cells) [[unlikely]] builtin_params_missing();
    return &pila[sp - n + 1];
}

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
