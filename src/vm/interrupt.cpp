#include "vm/interrupt.h"

#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "vm/errors.h"

volatile sig_atomic_t stop_requested = 0;

namespace {

// The terminal's settings when the handlers were installed, put back by a
// second signal (a library may have changed them; tcsetattr is safe in a
// signal handler).
struct termios start_terminal {};
bool terminal_saved = false;

void write_text(const char* text)
{
    size_t n = 0;
    while (text[n]) ++n;
    const ssize_t written = write(STDERR_FILENO, text, n);
    (void)written;
}

// A second stop signal while the first is still pending: the run never
// reached a safe point (a plug-in busy in a loop, say), so the process ends
// here, with only what is safe inside a signal handler.
[[noreturn]] void end_at_once(int sig)
{
    if (terminal_saved) tcsetattr(STDIN_FILENO, TCSANOW, &start_terminal);
    write_text(sig == SIGINT    ? "qora: second SIGINT received; the run ends at once\n"
               : sig == SIGTERM ? "qora: second SIGTERM received; the run ends at once\n"
                                : "qora: second signal received; the run ends at once\n");
    _exit(128 + sig);
}

// When the pending request arrived, in ms of the monotonic clock.
volatile int64_t first_signal_ms = 0;

int64_t now_ms()
{
    struct timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);   // safe in a signal handler
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A repeat within 100 ms is the same request delivered twice (a supervisor
// such as `timeout` signals both the process and its process group), not a
// user pressing Control+C again.
constexpr int64_t kRepeatMs = 100;

void on_stop_signal(int sig)
{
    const int64_t now = now_ms();
    if (stop_requested) {
        if (now - first_signal_ms >= kRepeatMs) end_at_once(sig);
        return;
    }
    first_signal_ms = now;
    stop_requested = sig;
}

void handle(int sig)
{
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

}  // namespace

void stop_run()
{
    const int sig = stop_requested;
    std::fflush(stdout);
    std::fprintf(stderr, "qora: %s received; the run ends\n", sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "a signal");
    qor_exit(128 + sig);
}

void install_stop_handlers()
{
    terminal_saved = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &start_terminal) == 0;
    handle(SIGINT);
    handle(SIGTERM);
}

void interrupt_reset()
{
    stop_requested = 0;
}
