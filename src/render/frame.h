// Frame composition: once per frame, after the process pass, restore the
// back buffer from the background, draw the layers in depth order, step the
// palette, and, after the run layer has presented the frame, register what
// must be restored next time. Also owns the 32 clipping regions.
//
// The layers are drawn by their own modules: process graphics by the
// rasterizer and texts by the text module (called directly), the scroll and
// mode-7 planes and the drawings, which lie in a later layer (scene/),
// through the pointers below that the run layer sets at start-up.
#pragma once

#include <cstdint>

constexpr int kRegions = 32;
extern int32_t region[kRegions][4];   // left, right (first column past), top, bottom (first row past)

// Plug-in hooks around the frame (null when none).
extern void (*pre_process_buffer)();
extern void (*background_to_buffer)();
extern void (*post_process_buffer)();
// True when scroll plane 0 runs and covers the whole screen, so nothing
// needs restoring (set by the run layer; null: no plane module).
extern bool (*scroll0_covers_screen)();

// The layers drawn by the modules above this one, wired by the run layer at
// start-up (null: the layer has nothing to draw, as in tests that bring up
// the composition alone). The
// planes say whether plane n runs and where its window lies through
// `scroll_plane_view` (render/sprite.h) and `m7_plane_view`.
struct PlaneView;
extern bool (*m7_plane_view)(int32_t n, PlaneView* out);
extern void (*draw_scroll_plane)(int32_t n);   // scroll_simple or scroll_parallax of plane n
extern void (*pinta_m7_hook)(int32_t n);       // pinta_m7
extern bool (*drawings_in_use)();              // any of the 256 drawing slots used
extern void (*pinta_drawings_hook)();          // pinta_drawings
extern void (*drawings_drawn_areas)();         // registers the boxes the drawings drew into
extern void (*readmouse_hook)();               // the mouse read before the pointer is drawn

// One object of the draw order.
enum class Layer : int32_t { process, m7_plane, scroll_plane, texts, pointer, drawings };
struct DrawItem {
    Layer layer;
    int32_t index;   // process block, or plane number
};
// The draw order of this frame, deepest first; equal depths in the order
// drawings, pointer, texts, scroll planes (higher number first), mode-7
// planes (higher number first), processes (lower block first). Processes
// with nothing to draw get their frame_done mark here and no place.
const DrawItem* draw_order(int32_t* count);

// The pointer's box of this frame (x1 = -1: not drawn).
extern int32_t mouse_box[4];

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
