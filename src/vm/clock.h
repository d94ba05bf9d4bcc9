// The frame clock: a centisecond counter built from the millisecond ticks,
// frame pacing (with optional skipping of presentations), the ten game
// timers, the measured frame rate, the screen saver's loop and `set_fps`.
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

// Screen saver (driven by plug-in hooks).
extern int32_t ss_status;          // 1 = enabled
extern int32_t ss_time;            // idle time before the saver starts, centiseconds
extern int32_t ss_time_counter;    // clock value at which the saver starts
extern int32_t ss_exit;            // non-zero ends the saver
extern int32_t key_check, last_key_check;
extern int32_t mou_check, last_mou_check;
extern int32_t joy_check, last_joy_check;
extern void (*ss_init)();
extern void (*ss_frame)();
extern void (*ss_end)();

// Milliseconds since start (SDL's ticks by default) and the wait used by the
// pacing (SDL_Delay by default).
extern uint32_t (*tick_source)();
extern void (*sleep_ms)(uint32_t ms);

int32_t get_reloj();

// Clock and pacing state as after start-up (used by the start sequence).
void init_clock();

// Frame start steps owned by the clock, in the order the frame start runs
// them.
void screen_saver();   // step 2: runs the saver when it is due
void advance_timers(); // step 4
void measure_fps();    // steps 5 and 6
void pace_frame();     // step 7: wait for the frame or decide to skip it
void check_activity(); // steps 10 to 12: restart the saver countdown on input

// Activity sums of the input state.
int32_t key_activity();
int32_t mouse_activity();
int32_t joy_activity();

void bi_set_fps();
