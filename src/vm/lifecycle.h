// The run loop: start-up of every subsystem, one frame per turn until no
// process is left, and the shut-down; the frame clock.
#pragma once

#include <cstdint>

extern double ireloj;        // frame length in centiseconds (100 / frames per second)
extern double freloj;        // clock value at which the next frame is due
extern int32_t max_saltos;   // consecutive presentations that may be skipped, 0..10

void interprete();
void inicializacion();
void finalizacion();
void frame_start();
void mainloop();

// Frames run so far (tests and tools).
extern int64_t frames_run;
// When above 0, the run loop stops after that many frames (fuzzing only).
extern int64_t frame_budget;
