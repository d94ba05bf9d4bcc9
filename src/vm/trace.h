// What a run writes for people debugging it: the instruction trace
// (QORA_TRACE=FILE, QORA_TRACE_FROM, QORA_TRACE_COUNT), the image dump of
// the differential tests (QORA_DUMP_IMAGE=FILE), both off by default, and
// the run-time's own trace lines on standard output, on unless the run is
// quiet (--quiet, QORA_QUIET=1).
#pragma once

#include <cstdint>
#include <cstdio>

// The open trace file, or null. The interpreter's counting plain loop tests
// it before every instruction; the loops games run never look at it.
extern std::FILE* trace_out;
// The trace settings have been read (trace_open ran).
extern bool trace_read;

// Reads the trace settings and opens the trace file they name.
void trace_open();
// One line for the instruction at `cell` of process `pid`, before it runs.
void trace_step(int32_t pid, int32_t cell, int32_t lsp);
// Reads QORA_DUMP_IMAGE once and, when set, arranges the dump on the way out.
void image_dump_setup();
// While set, trace_line prints nothing: the run-time's own trace lines
// (key set-up, the mixer's decoders, file lookups) are left out, while
// the game's output, error reports and refusals are printed as ever.
extern bool quiet_run;
// One trace line of the run-time on standard output, printf-style.
void trace_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Closes the trace and forgets the settings (tests).
void trace_reset();
