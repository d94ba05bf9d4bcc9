// The frame loop: the start of a frame (events, screen saver, removal of
// killed processes, timers, frame rate, pacing, mouse, activity), the
// process pass, the end of a frame (composition, palette step,
// presentation) and the presentation's keyboard services (screenshot,
// full-screen toggle, frame recorder).
#pragma once

#include <cstdint>

// Frames run so far (tests and tools).
extern int64_t frames_run;
// When above 0, the run loop stops after that many frames (fuzzing only).
extern int64_t frame_budget;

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

// The frame recorder (Control+Alt+0 starts it, Control+Alt+9 stops it).
extern int32_t recording;          // recorder on
extern int32_t framecount;         // frames counted while recording
extern const char* const kRecorderFolder;

void frame_start();
void frame_end();
void mainloop();

// Runs the saver when it is due; it loops until input changes or a plug-in
// ends it.
void screen_saver();
// Restarts the saver's countdown when the keys, the mouse or the joystick
// changed.
void check_activity();
// Activity sums of the input state.
int32_t key_activity();
int32_t mouse_activity();
int32_t joy_activity();

// Presents a frame with the keyboard services, and forgets the spans.
void volcado(uint8_t* frame);
// Writes the frame as the first free "SNAP%04d.PCX".
void snapshot(const uint8_t* frame);

// Returns the frame loop's state to its start values (tests).
void frame_loop_reset();
