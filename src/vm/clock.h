// The frame clock, timing only: a centisecond counter built from the
// millisecond ticks, frame pacing (when the next frame is due, and whether
// its presentation is skipped), the ten game timers, the measured frame rate
// and `set_fps`.
//
// Ticks come from `tick_source` and waits go through `sleep_ms`; a test
// replaces both to drive the clock by hand.
#pragma once

#include <cstdint>

extern int32_t reloj;              // the clock, centiseconds accumulated by get_reloj
extern int32_t o_reloj;            // ticks / 10 at the previous get_reloj
extern double ireloj;              // frame length in centiseconds (100 / frames per second)
extern double freloj;              // clock value at which the next frame is due
extern int32_t ultimo_reloj;       // clock at the previous frame start
extern int32_t max_saltos;         // consecutive presentations that may be skipped, 0..10
extern int32_t volcados_saltados;  // presentations skipped in a row
extern int32_t saltar_volcado;     // 1 = the coming frame is neither composed nor presented
extern float ffps;                 // smoothed measured frame rate
extern int32_t dfps;               // frame rate last asked for with set_fps

// Milliseconds since start (SDL's ticks by default) and the wait used by the
// pacing (SDL_Delay by default).
extern uint32_t (*tick_source)();
extern void (*sleep_ms)(uint32_t ms);

int32_t get_reloj();

// Deterministic runs: the game's clock is the frame clock. Ticks come from a
// counter that only the pacing's waits advance, so every frame lasts exactly
// its frame time, nothing waits on the wall clock and no presentation is ever
// skipped. With `wall_paced` the frames are still spread out in real time
// (a person plays while the session is recorded), but what the game sees of
// time is the same as in an unpaced run.
extern bool deterministic_run;
void use_frame_clock(bool wall_paced);

// Clock and pacing state as after start-up (used by the start sequence).
void init_clock();

// The frame start's timing steps.
void advance_timers();  // adds the time since the last frame to the ten timers
void measure_fps();     // the smoothed frame rate into the `fps` cell
void pace_frame();      // waits until the frame is due, or decides to skip its presentation

// Returns every clock state, the tick source and the wait included, to its
// start value (tests).
void clock_reset();

void bi_set_fps();
