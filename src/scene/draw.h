// Drawn shapes: a table of 256 lines, rectangles and ellipses that the game
// places on the screen with a colour, one of sixteen opacity levels and a
// clipping region. They are not painted into any graphic: the frame
// composition redraws every entry each frame at the depth `drawing_depth`,
// and their boxes are registered for the next partial restore like the
// processes' boxes.
//
// Opacity is reached by repeated blending through `ghost`, so no palette
// arithmetic happens at drawing time. Every shape is clipped to its region
// (and to the screen) before any pixel is visited, in 64-bit arithmetic, so
// far-away coordinates cost nothing and never overflow.
#pragma once

#include <cstdint>

constexpr int kDrawings = 256;

// One entry of the table; type 0 is a free entry.
struct Drawing {
    int32_t type;     // 1 line, 2 rectangle outline, 3 filled rectangle, 4 ellipse outline, 5 filled ellipse
    int32_t color;    // palette index
    int32_t opacity;  // 0..15, 15 solid
    int32_t region;   // clipping region 0..31
    int32_t x0, y0, x1, y1;   // line ends, or opposite corners of the box
};
extern Drawing drawing[kDrawings];

// Drawing state of the pixel routine.
extern int32_t color;     // current colour
extern int32_t line_fx;   // current opacity level

// Current clipping rectangle: [clip_left, clip_right) x [clip_top, clip_bottom).
extern int32_t draw_clip[4];

// The pixel that opacity level `level` puts over background pixel `b` for
// colour `k`, fallbacks included.
uint8_t blend_pixel(int32_t level, uint8_t b, uint8_t k);

void line_pixel(int64_t x, int64_t y);
void line(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
void caja(int64_t x, int64_t y, int64_t w, int64_t h);
void caja_rellena(int64_t x, int64_t y, int64_t w, int64_t h);
void circulo(bool filled, int64_t x0, int64_t y0, int64_t x1, int64_t y1);

// Draws every entry into `copia` (the frame composition).
void pinta_drawings();
// Any entry in use?
bool any_drawing();
// Registers, for the next partial restore, the boxes the last
// `pinta_drawings` drew into.
void register_drawings();

// Empties the table (start-up, tests).
void init_drawings();

// Built-ins 148, 149, 150.
void bi_draw();
void bi_delete_draw();
void bi_move_draw();
