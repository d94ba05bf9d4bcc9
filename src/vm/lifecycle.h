// The run loop: start-up of every subsystem, one frame per turn until no
// process is left or the user ends the run, and the shut-down.
#pragma once

#include <cstdint>

#include "vm/clock.h"

void interprete();
void inicializacion();
void finalizacion();
void frame_start();
void mainloop();

// Frames run so far (tests and tools).
extern int64_t frames_run;
// When above 0, the run loop stops after that many frames (fuzzing only).
extern int64_t frame_budget;
