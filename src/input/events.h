// The event side of the input layer, for the modules that feed it events
// other than SDL's queue (the input script) or watch what it handles (the
// session recorder).
#pragma once

#include <SDL.h>

#include <cstdint>

// Applies one SDL event to the keyboard state, the mouse record and the
// quit request, as `tecla` does with each event it takes from the queue.
void handle_event(const SDL_Event& ev);

// Where `tecla` takes its events. Live: every call drains SDL's queue.
// Otherwise only the frame start's poll takes input (`frame_poll_open` is
// set around it); the other calls (the mouse read, the presentation's
// services) take none, so a frame sees input only at its start, the same in
// a recorded session and in its replay.
extern bool input_at_frame_start_only;
extern bool frame_poll_open;

// The bits of `shift_state` for an SDL modifier set (what `checkmod` ORs in).
int32_t modifier_bits(int mod);

// Called with every event `tecla` handles (the recorder), or null.
extern void (*event_seen)(const SDL_Event& ev);

// The SDL key symbol the run-time uses for a key code: the first symbol of
// the key-code table that gives it (SDLK_UNKNOWN for code 0 and codes no
// symbol gives).
int sym_of_code(int code);
