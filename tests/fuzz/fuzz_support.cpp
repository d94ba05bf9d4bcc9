#include "fuzz_support.h"

#include <cstdio>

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
