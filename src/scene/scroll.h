// Scroll planes: up to ten windows (planes 0..9), each onto one graphic or
// onto two (a front graphic over a farther one that shows through its
// transparent pixels), with the processes of coordinate type 1 drawn inside
// them. Each layer keeps the window's pixels in a ring buffer with one spare
// row, so a move of up to half the window redraws only the exposed columns
// and rows; a two-graphic plane is composed from the two rings a block of
// pixels at a time, the front pixel where it is not 0, else the back one.
// The plane follows a camera process or the position the game writes into
// its scroll record, and wraps around its graphics or stops at their edges.
#pragma once

#include <cstdint>

constexpr int kScrollPlanes = 10;

// Positions of a layer on a wrapping axis are kept within this distance of
// 0, so that window placement sums (window position + sprite coordinate -
// layer position) never overflow 32 bits. Nothing visible changes: a
// position that far has long wrapped many times.
constexpr int32_t kFarPosition = 1 << 30;

// Plane state (one entry per plane).
struct Scroll {
    int32_t kind;                    // 0 off, 1 one graphic, 2 two graphics
    int32_t win_x, win_y;            // window's top-left corner on the screen
    int32_t win_w, win_h;            // window size in pixels
    uint8_t* fg_buffer;              // win_w * (win_h + 1) bytes
    uint8_t* fg_origin;              // window row 0 in fg_buffer
    uint8_t* bg_buffer;              // kind 2 only
    uint8_t* bg_origin;
    const uint8_t* fg_pixels;        // first pixel of the graphics
    const uint8_t* bg_pixels;
    int32_t fg_w, fg_h, bg_w, bg_h;  // sizes of the two graphics
    int32_t flags;                   // 1/2 front wraps x/y, 4/8 back wraps x/y; other bits kept
    int32_t fg_x, fg_y, bg_x, bg_y;  // layer positions: graphic pixel at the window's top-left, unwrapped
    int32_t fg_rows, bg_rows;        // window rows before each ring wraps to its buffer start
    // Which graphics the plane shows, so that releasing one stops the plane.
    int32_t file;
    int32_t fg_code, bg_code;
};
extern Scroll iscroll[kScrollPlanes];

// Plug-in hook called after a plane's picture and before its sprites
// (null when no plug-in offers it).
extern void (*post_process_scroll)();

// Built-ins.
void bi_start_scroll();     // (plane, file, graphic1, graphic2, region, flags) -> 0, or the plane if it ran
void bi_stop_scroll();      // (plane) -> plane
void bi_refresh_scroll();   // (plane) -> plane
void bi_move_scroll();      // (plane) -> plane

// Internal operations on plane `n` (they do nothing for a plane number
// outside 0..9 or a layer the plane does not have).
void set_scroll(int32_t n, int32_t layer, int32_t x, int32_t y);
void move_scroll(int32_t n, int32_t layer, int64_t dx, int64_t dy);
void mover_scroll(int32_t n, bool two_layers);
// Stops plane n as stop_scroll does, when it runs.
void stop_scroll_plane_if_running(int n);
// Draws plane n (its picture, then its processes) into the back buffer.
void pinta_scroll(int32_t n);
// Removes every live process of coordinate type 1 (2) that no running
// scroll (mode-7) plane shows.
void kill_invisible();
// The window and foreground position of plane n; false when it is off.
struct PlaneView;
bool scroll_view(int32_t n, PlaneView* out);
// True when plane 0 runs and its window is the whole screen.
bool scroll0_fills_screen();
// Graphics (file, codes first..last) are about to be released: every plane
// that shows one of them is stopped.
void scroll_graphics_released(int32_t file, int32_t first, int32_t last);

// The window row k of a layer's ring (0 foreground, 1 background).
const uint8_t* scroll_row(const Scroll& s, int layer, int32_t k);

// Frees every plane and returns the module to its start values (tests).
void scroll_reset();
