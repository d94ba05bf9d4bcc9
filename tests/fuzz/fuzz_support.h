// Shared set-up of the fuzz targets: run-time exits come back here instead
// of ending the process, and the game's output is discarded.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <vector>

// Prepares the process once (exit hook, quiet standard output).
void fuzz_init();

// Runs `body`; returns true when it finished, false when the run-time ended
// the run (an error report, `exit`, an exhausted budget).
bool fuzz_guarded(void (*body)(void*), void* context);

// A memory image of `cells` program cells (and room after them), for the
// targets that call built-ins directly; aborts when it cannot be had.
void fuzz_image(int32_t cells);
// Records that the target's reader accepted this input (a file loaded, an
// expression evaluated, ...). The replay of the committed seeds fails when
// no input was accepted, so a harness that never reaches its reader (a file
// name the loader cannot find, a check that refuses everything) cannot pass
// as fuzzing it.
void fuzz_reached();
// How many inputs were accepted so far.
long fuzz_reached_count();

// Makes a new folder under /tmp the working directory, for the targets that
// write their input to a file and load it by name.
void fuzz_scratch_folder();

// A compiled program file (short header form) whose code, from its main
// entry on, is the `size` bytes at `code` (the last cell padded with zeros);
// the main process has the template's status and size and no other locals.
std::vector<uint8_t> wrap_code(const uint8_t* code, size_t size);
