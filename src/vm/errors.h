// Error reporting and the one way out of the run-time.
//
// `e(n)` reports game error n of the running built-in: unless the number is
// suppressed or all errors are ignored it prints "Error %d (%s) %s" and ends
// the run with status 26; otherwise it returns and the built-in completes
// with its error result. `exer(k)` ends the run with a fatal error of the
// run-time itself. `runtime_fault` is the fatal error for bytecode that
// reaches outside the memory image, the stack or a table.
//
// Every exit path goes through `qor_exit`: it restores the screen and the
// keyboard (through hooks the video and input modules install), returns to
// the start directory and ends the process through `exit_hook`, which tests
// replace to come back into the test instead of exiting.
#pragma once

#include <cstdint>

extern int32_t v_function;       // code of the built-in being executed; -1 = do not report
extern int32_t ignore_errors;    // 1 = no error is ever reported (compiler flag)
extern int32_t omitidos[127];    // suppressed error numbers
extern int32_t nomitidos;        // entries in use
extern int32_t op_at;            // code cell of the instruction being executed (for fault reports)

void e(int n);
[[noreturn]] void exer(int k);
[[noreturn]] void runtime_fault(const char* message);
// The same with a printf-style message (cut at 160 characters).
[[noreturn]] void runtime_faultf(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void qor_exit(int status);

// Runs the restore steps (each once); `qor_exit` calls it too.
void restore_host();

// Steps that undo what a subsystem did to the host (screen mode, keyboard),
// run by `qor_exit` in the order they were registered. At most 8.
void on_exit_restore(void (*restore)());

// Where the instruction at a code cell was written ("file.qasm:12"), or
// null when unknown; installed by the run layer when a listing lies beside
// the program. Error reports add it.
extern const char* (*source_of_cell_hook)(int32_t cell);

// The final step of `qor_exit`; defaults to std::exit.
extern void (*exit_hook)(int status);
// The exit hook's start value (std::exit).
void default_exit_hook(int status);
// Returns the error state, the suppression list, the restore steps and the
// exit hook to their start values (tests).
void errors_reset();

// Start directory, restored before every exit (room for 4097 bytes).
extern char qorpath[4097];

// Adds n to the suppression list (once); false when the list is full (127
// numbers), even when n is already in it.
bool suppress_error(int32_t n);
