#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "video/colors.h"
#include "vm/errors.h"

namespace {

struct RunEnded {};

void throwing_exit(int)
{
    throw RunEnded{};
}

}  // namespace

void fuzz_init()
{
    static bool done = false;
    if (done) return;
    done = true;
    exit_hook = throwing_exit;
    // Every input starts up with the same palette: its translucency table is
    // built once per process, not once per input.
    ghost_reuse = true;
    // Frames follow each other at once and the start-up picture is skipped:
    // a fuzz input must not wait for the clock.
    setenv("QORA_UNPACED", "1", 1);
    setenv("QORA_SKIP_SPLASH", "1", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!std::freopen("/dev/null", "w", stdout)) {
        // Output then goes where it went.
    }
}

bool fuzz_guarded(void (*body)(void*), void* context)
{
    try {
        body(context);
        return true;
    } catch (const RunEnded&) {
        return false;
    }
}
