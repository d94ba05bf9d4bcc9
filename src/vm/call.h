// Built-in dispatch. `function()` reads the built-in code from the cell at
// `ip` (low 8 bits), moves `ip` past it, records the code in `v_function`
// and runs the built-in; codes above 165 do nothing. The table of handlers
// is filled by the run layer (run/registry.cpp); an empty entry ends the run
// with "the built-in NAME is not available yet".
#pragma once

#include "vm/builtin_args.h"

using BuiltinFn = void (*)();

extern BuiltinFn builtin_table[256];

void function();

// Handler of a code, or null when its subsystem is not built yet.
BuiltinFn builtin_handler(int code);

// Built-in 139, which the dispatcher owns: it adds to the error module's
// suppression list.
void bi_ignore_error();
