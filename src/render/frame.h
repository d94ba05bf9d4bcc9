// Frame composition: once per frame, after the process pass, restore the
// back buffer from the background, draw the layers in depth order, step the
// palette, and, after the run layer has presented the frame, register what
// must be restored next time. Also owns the 32 clipping regions.
//
// The layers (scroll and mode-7 planes, process graphics, texts, drawings,
// mouse pointer) are drawn by their own modules; until they exist a frame
// shows the background.
#pragma once

#include <cstdint>

constexpr int kRegions = 32;
extern int32_t region[kRegions][4];   // left, right (first column past), top, bottom (first row past)

// Plug-in hooks around the frame (null when none).
extern void (*pre_process_buffer)();
extern void (*background_to_buffer)();
extern void (*post_process_buffer)();
// Placeholder until the scroll module exists: true when scroll plane 0 runs
// and covers the whole screen, so nothing needs restoring (null: no plane).
extern bool (*scroll0_covers_screen)();

// Placeholder until the rasterizer exists: draws process `ide` (null: the
// processes' graphics are not drawn).
extern void (*pinta_sprite_hook)();

// Every region the whole screen.
void init_regions();
// Restores the back buffer and draws every layer in depth order, with the
// plug-in hooks around it.
void compose_frame();
// One step of the palette fade or of a pending palette change, uploaded.
void palette_step();
// What this frame drew, so that the next partial restore erases it.
void register_drawn_areas();
// Returns the regions and the hooks to their start values (tests).
void frame_reset();
