// Ending a run from outside: Control+C in the terminal (SIGINT) or SIGTERM.
//
// The signal handler only records the signal in `stop_requested`. The run
// looks at it at safe points (the start of every frame, and wherever the
// interpreter calls `poll_stop`) and ends there through the normal exit
// path (`qor_exit`: screen and keyboard restored, start directory restored)
// after a one-line note on standard error; the exit status is 128 plus the
// signal number (130 for SIGINT, 143 for SIGTERM).
//
// A second signal at least 0.1 s after the first, while it is pending (code that never reaches a
// safe point, such as a plug-in in a busy loop) ends the process at once,
// inside the handler: the terminal's settings are put back, one note goes
// to standard error, and the status is the same 128 plus the signal. A
// repeat sooner than that is the same request delivered twice (a supervisor
// that signals the process and its group) and changes nothing.
#pragma once

#include <csignal>

// The signal that asked the run to end, or 0.
extern volatile sig_atomic_t stop_requested;

// Prints the note and ends the run through `qor_exit`; never returns.
[[noreturn]] void stop_run();

// A safe point: ends the run when a stop was requested. Cheap enough for
// every frame and every backward jump.
inline void poll_stop()
{
    if (stop_requested) [[unlikely]]
        stop_run();
}

// Installs the handlers for SIGINT and SIGTERM (after SDL's start-up, which
// installs handlers of its own).
void install_stop_handlers();

// Clears a pending request (tests).
void interrupt_reset();
