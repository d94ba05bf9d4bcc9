// Shared set-up of the fuzz targets: run-time exits come back here instead
// of ending the process, and the game's output is discarded.
#pragma once

#include <csetjmp>

// Prepares the process once (exit hook, quiet standard output).
void fuzz_init();

// Runs `body`; returns true when it finished, false when the run-time ended
// the run (an error report, `exit`, an exhausted budget).
bool fuzz_guarded(void (*body)(void*), void* context);
