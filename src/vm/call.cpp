/*
 * Runs built-ins through a table of function pointers indexed by code, and words the reports that
 * end a run when a call finds the stack wrong. The dispatcher stores the code in v_function before
 * the handler starts, and those reports read it back to name the culprit.
 */
#include "vm/call.h"

#include "vm/builtins.h"
#include "vm/errors.h"
#include "vm/interpreter.h"
#include "vm/memory.h"

// With 256 entries, any code of 8 bits is a valid index; entries start out null until handlers are
// registered.
BuiltinFn builtin_table[256] = {};

namespace {

const char* running_builtin()
{
    // The range test keeps the index inside fname when v_function holds no built-in code.
    return v_function >= 0 && v_function < kBuiltinCount ? fname[v_function] : "a built-in";
}

}  // namespace

BuiltinFn builtin_handler(int code)
{
    // Checks the range itself, because callers may pass any int, unlike the masked code in
    // function().
    return code >= 0 && code < 256 ? builtin_table[code] : nullptr;
}

void function()
{
    const int code = cell(ip) & 0xFF;
    // Steps past the code before anything else, so ip already points at the next cell when the
    // handler runs, and also when the code is ignored.
    ++ip;
    // Codes 166 to 255 return here with the stack and v_function untouched.
    if (code >= kBuiltinCount) return;
    v_function = code;
    const BuiltinFn fn = builtin_table[code];
    if (!fn) runtime_faultf("the built-in %s is not available yet", fname[code]);
    fn();
}

void builtin_params_missing()
{
    runtime_faultf("the stack does not hold the parameters of %s", running_builtin());
}

void builtin_stack_overflow()
{
    runtime_faultf("stack overflow in %s", running_builtin());
}

// ignore_error(n): adds n to the suppression list. A full list is error 168,
// even when n is already in it.
void bi_ignore_error()
{
    // With one parameter, the result belongs in the same cell, so writing through this reference
    // replaces the parameter and sp does not move.
    int32_t& result = builtin_params(1)[0];
    // The parameter must be read here, before the cell is overwritten with the result 0.
    if (!suppress_error(result)) e(168);
    result = 0;
}
