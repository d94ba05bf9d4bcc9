// Frame composition: once per frame, after the process pass, restore the
// back buffer from the background, draw the layers in depth order, step the
// palette, present the frame and register what must be restored next time.
// Also owns the 32 clipping regions.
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
// Looks up the plug-in hooks, once, on the first frame (installed by the
// plug-in module).
extern void (*frame_hooks_lookup)();
// True when scroll plane 0 runs and covers the whole screen (installed by
// the scroll module): nothing needs restoring then.
extern bool (*scroll0_covers_screen)();

// Draws process `ide` (installed by the rasterizer module).
extern void (*pinta_sprite_hook)();

// Every region the whole screen.
void init_regions();
void frame_end();
// Forget the first-frame state (tests).
void frame_reset();
