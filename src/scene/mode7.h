// Mode-7 planes: up to ten floors (or ceilings) drawn in perspective from a
// camera process inside a window, each with the processes that live on it
// drawn as sprites scaled by their distance, far to near.
//
// The floor is sampled in 16.16 fixed point: one quotient and two 64-bit
// products per row, two additions and two shifts per pixel. Outside the
// floor graphic the plane shows a second graphic tiled for ever (its sizes
// are powers of two, so tiling is a bitwise AND) or a single colour.
//
// The game configures each plane through its record in the predefined
// cells (`layout::m7`, seven cells a plane: z, camera, view_height,
// distance, horizon, focus, outside_color).
#pragma once

#include <cstdint>

struct PlaneView;

constexpr int kModo7Planes = 10;

// State of one plane.
struct Modo7 {
    int32_t active;                      // 1 while the plane runs
    int32_t drawn;                       // drawn in the current frame
    int32_t win_x, win_y, win_w, win_h;  // the region's rectangle when the plane started
    uint8_t* map_pixels;                 // first pixel of the floor graphic
    uint8_t* ext_pixels;                 // first pixel of the exterior graphic, or null
    int32_t map_w, map_h;                // floor size
    int32_t ext_w, ext_h;                // exterior size: powers of two up to 8192, or 0
    // Where the graphics come from, so that a graphic unloaded while the
    // plane runs is noticed before its pixels are read.
    int32_t file;
    uint8_t* map_graphic;                // the floor graphic's header
    uint8_t* ext_graphic;                // the exterior graphic's header, or null
    int32_t map_code, ext_code;
};
extern Modo7 im7[kModo7Planes];

// Plug-in hook run between a floor and its sprites (null when none).
extern void (*post_process_m7)();

// Draws plane n (floor, hook, sprites) into `copia`; the frame composition.
void pinta_m7(int32_t n);
// The floor of plane n seen from (vx, vy) in 16.16 with h16 = view_height
// * 16384 and the sine table index `idx` (0..4096).
void pinta_modo7(int32_t n, int64_t vx, int64_t h16, int64_t vy, int32_t idx);
// Measures, orders and draws the processes of plane n; the viewpoint in
// 16.16, the view angle in radians.
void pinta_sprites_m7(int32_t n, int64_t vx, int64_t vy, float r);

// Stops plane n (nothing for a plane that does not run), leaving its
// processes alone.
void stop_m7_plane(int n);
// Stops plane n as stop_mode7 does, when it runs: afterwards the processes
// on the mode-7 kind that no running plane selects are removed. The
// video-mode change calls it for every plane.
void stop_m7_plane_if_running(int n);
// Does plane n run? Its window, cut to the screen, through `out`.
bool m7_view(int32_t n, PlaneView* out);

// Every plane stopped and forgotten (start-up, tests).
void init_mode7();

// Built-ins 54, 55.
void bi_start_mode7();
void bi_stop_mode7();
