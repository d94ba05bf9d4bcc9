#include "vm/interrupt.h"

#include <cstdio>

#include "vm/errors.h"

volatile sig_atomic_t stop_requested = 0;

namespace {

void on_stop_signal(int sig)
{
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
    handle(SIGINT);
    handle(SIGTERM);
}

void interrupt_reset()
{
    stop_requested = 0;
}
