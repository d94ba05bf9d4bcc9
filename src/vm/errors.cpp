#include "vm/errors.h"

#if defined(QORA_WEB)
#include <emscripten.h>
#endif

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "vm/builtins.h"
#include "vm/error_texts.h"

int32_t v_function = 0;
int32_t ignore_errors = 0;
int32_t omitidos[127] = {};
int32_t nomitidos = 0;
int32_t op_at = 0;
char qorpath[4097] = {};

void default_exit_hook(int status)
{
    std::exit(status);
}
void (*exit_hook)(int status) = default_exit_hook;
const char* (*source_of_cell_hook)(int32_t cell) = nullptr;

namespace {

constexpr int max_restore_steps = 8;
void (*restore_steps[max_restore_steps])() = {};
int restore_count = 0;

const char* fatal_message(int k)
{
    switch (k) {
    case 1: return "Out of memory!";
    case 2: return "Too many process!";
    case 3: return "Stack overflow!";
    default: return "Internal error!";
    }
}

const char* source_of(int32_t cell)
{
    return source_of_cell_hook ? source_of_cell_hook(cell) : nullptr;
}

// The source line of the instruction being run, on standard error, for the
// reports whose standard output line is fixed.
void note_source()
{
    if (const char* where = source_of(op_at)) {
        std::fflush(stdout);
        std::fprintf(stderr, "qora: at %s (code cell %d)\n", where, op_at);
    }
}

bool suppressed(int n)
{
    for (int i = 0; i < nomitidos; ++i)
        if (omitidos[i] == n) return true;
    return false;
}

}  // namespace

void on_exit_restore(void (*restore)())
{
    for (int i = 0; i < restore_count; ++i)
        if (restore_steps[i] == restore) return;
    if (restore_count < max_restore_steps) restore_steps[restore_count++] = restore;
}

void restore_host()
{
    // Each step runs once even if it ends up here again while restoring.
    while (restore_count > 0) {
        void (*step)() = restore_steps[0];
        for (int i = 1; i < restore_count; ++i) restore_steps[i - 1] = restore_steps[i];
        --restore_count;
        step();
    }
}

void qor_exit(int status)
{
    restore_host();
    if (qorpath[0] && chdir(qorpath) != 0) {
        // Nothing more can be done about it on the way out.
    }
    std::fflush(stdout);
#if defined(QORA_WEB)
    // The page shows the end and the status (its run-time stays loaded
    // while the page's SDL still has timers, so the exit alone says nothing).
    EM_ASM({ if (Module.qoraEnded) Module.qoraEnded($0); }, status);
#endif
    exit_hook(status);
    std::_Exit(status);   // a hook that returns must not let the run go on
}

void e(int n)
{
    if (v_function == -1) return;
    if (suppressed(n)) return;
    if (ignore_errors == 1) return;
    const char* name = v_function >= 0 && v_function < kBuiltinCount ? fname[v_function] : "?";
    std::printf("Error %d (%s) %s\n\n", n, name, error_text(n));
    note_source();
    qor_exit(26);
}

void exer(int k)
{
    std::printf("Error: %s", fatal_message(k));
    note_source();
    qor_exit(26);
}

void runtime_fault(const char* message)
{
    if (const char* where = source_of(op_at))
        std::printf("Error: %s, in the instruction at code cell %d (%s).\n", message, op_at, where);
    else
        std::printf("Error: %s, in the instruction at code cell %d.\n", message, op_at);
    qor_exit(26);
}

void runtime_faultf(const char* format, ...)
{
    char message[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    runtime_fault(message);
}

bool suppress_error(int32_t n)
{
    if (nomitidos >= 127) return false;
    if (!suppressed(n)) omitidos[nomitidos++] = n;
    return true;
}

void errors_reset()
{
    v_function = 0;
    ignore_errors = 0;
    nomitidos = 0;
    for (auto& n : omitidos) n = 0;
    op_at = 0;
    restore_count = 0;
    exit_hook = default_exit_hook;
    source_of_cell_hook = nullptr;
}
