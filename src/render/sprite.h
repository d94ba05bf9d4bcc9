// The sprite rasterizer: draws one graphic into the current 8-bit target
// (`copia`, `vga_an` wide) unscaled, scaled or rotated, mirrored and
// translucent, clipped to [clipx0, clipx1) x [clipy0, clipy1), and leaves the
// graphic's box as placed (before clipping) in x0s..y1s. Also the painting of
// one process (`pinta_sprite`), the drawing of a graphic into any buffer
// (`put_sprite`), the box calculators and the stored box of a process
// (`save_region`).
//
// Every routine is written once over a pixel operation, so the drawing
// routines and the collision test twins (render/collision.h) visit exactly the same
// pixels with the same source sampling.
#pragma once

#include <cstdint>

// Flag bits of a sprite.
constexpr int32_t kMirrorX = 1;
constexpr int32_t kMirrorY = 2;
constexpr int32_t kGhost = 4;

extern int32_t clipx0, clipy0;   // first visible column and row
extern int32_t clipx1, clipy1;   // first column and row past the window
extern int32_t x0s, y0s, x1s, y1s;   // box of the last placed graphic, inclusive

// Screen corners of the last rotated graphic whose box sp_size computed, in
// the order top-left, top-right, bottom-right, bottom-left of the graphic.
struct Corner {
    int32_t x, y;
};
extern Corner p[4];

// Positions and sizes from game cells are brought into this range before
// any placement arithmetic, so no sum overflows; anything that far away is
// never visible.
constexpr int32_t kFarCoordinate = 1 << 28;
constexpr int32_t kMaxSize = 1 << 20;   // percent
int32_t clamp_coordinate(int32_t v);
int32_t clamp_size(int32_t v);

// Centre of a graphic: control point 0, or (width / 2, height / 2).
void graphic_centre(const uint8_t* gr, int32_t& cx, int32_t& cy);

void sp_normal(const uint8_t* pixels, int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags);
void sp_cortado(const uint8_t* pixels, int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags);
void sp_escalado(const uint8_t* pixels, int32_t x, int32_t y, int32_t w, int32_t h, int32_t cx, int32_t cy,
                 int32_t size, int32_t flags);
void sp_rotado(const uint8_t* pixels, int32_t x, int32_t y, int32_t w, int32_t h, int32_t cx, int32_t cy,
               int32_t angle, int32_t size, int32_t flags);
// Unscaled placement: centre (cx, cy) at (x, y), mirrored by the flags;
// draws through sp_normal or sp_cortado, or nothing; sets the box.
void sp_unscaled(const uint8_t* pixels, int32_t x, int32_t y, int32_t w, int32_t h, int32_t cx, int32_t cy,
                 int32_t flags);
// The choice of routine: a non-zero angle rotates, size 100 is unscaled,
// any other size scales.
void sp_draw(const uint8_t* pixels, int32_t x, int32_t y, int32_t w, int32_t h, int32_t cx, int32_t cy,
             int32_t angle, int32_t size, int32_t flags);

// Box calculators (inclusive bounds). sp_size computes the rotated corners
// exactly as sp_rotado and keeps them in p; x, y become the smallest X, Y and
// w, h the largest X, Y. sp_size_scaled returns x0, y0, x1, y1 through x, y,
// w, h, with x1, y1 never below x0, y0.
void sp_size(int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t cx, int32_t cy, int32_t angle, int32_t size,
             int32_t flags);
void sp_size_scaled(int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t cx, int32_t cy, int32_t size,
                    int32_t flags);
// A turned offset (or position) truncated toward zero, except that a value
// within a tiny tolerance of a whole number (scaled by the radius `r` of the
// turn) is that number: the single-precision turn leaves a corner that
// should fall on a whole pixel a hair short of it (2.9999998 for 3 after a
// quarter turn), and plain truncation would lose a row or a column.
double trunc_turned(double v, double r);
// Rotated corners of a graphic placed with its centre at (x, y).
void rotated_corners(int32_t x, int32_t y, int32_t w, int32_t h, int32_t cx, int32_t cy, int32_t angle,
                     int32_t size, int32_t flags, Corner out[4]);

// Stores the box, clamped to the clip window, into process `ide`'s box
// cells when it is a screen process and the box is not empty.
void save_region();

// Direction table of a process: rewrites its flags (bits 1..7 kept, bit 0
// set for a negative entry) and returns the graphic code; `angle` is the
// process's angle brought into 0..359999. Returns -1 (flags untouched) when
// the table's count is outside 1..256 or the table lies outside the memory
// image.
int32_t direction_graphic(int32_t proc, int32_t angle);
// An angle brought into 0..359999.
int32_t normal_angle(int32_t angle);

// Draws process `ide` (a screen process, or a scroll process while plane
// `snum` is drawn).
void pinta_sprite();
// Draws graphic (file, code) into `target` (width x height) clipped to
// region `reg` limited to the target (any number outside 0..31: the whole
// target). Errors 109, 110, 111, 121.
void put_sprite(int32_t file, int32_t code, int32_t x, int32_t y, int32_t angle, int32_t size, int32_t flags,
                int32_t reg, uint8_t* target, int32_t width, int32_t height);

// Scroll plane being drawn (read by pinta_sprite for scroll processes), and
// the window and foreground position of scroll plane n while it runs
// (supplied by the scroll module; null: no plane runs).
extern int32_t snum;
struct PlaneView {
    int32_t win_x, win_y, win_w, win_h;   // window on screen
    int32_t fg_x, fg_y;                   // foreground position
};
extern bool (*scroll_plane_view)(int32_t n, PlaneView* out);

// Plug-in hook replacing the rasterizer for processes (null when none).
extern int32_t (*put_sprite_hook)(uint8_t* pixels, int32_t x, int32_t y, int32_t w, int32_t h, int32_t cx,
                                  int32_t cy, int32_t angle, int32_t size, int32_t flags);

// The rasterizer's globals and hooks back to their start values.
void sprite_reset();
