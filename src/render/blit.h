// Screen and map blitting built-ins: graphics and pixels put on the
// background or into other graphics, pixels read back, blocks copied
// between graphics, the screen captured into a graphic, control points, the
// 32 clipping regions defined, a process tested against a region, and a
// MAP or PCX file put on the background. None of them draws on the back
// buffer: the background shows where the next frame restores from it.
#pragma once

#include <cstdint>

// The box of a process's graphic as out_region and collision see it (a
// direction table rewrites the flags and picks the graphic, the box is then
// unturned). Returns the graphic, or null after reporting the graphic's
// error (file 109, code 110, array 111, graphic 121); `table_refused` is set
// when the direction table's count is outside 1..256 (no error).
struct ProcessBox {
    const uint8_t* gr;
    int32_t x, y;        // position in pixels (resolution applied)
    int32_t cx, cy;      // centre
    int32_t angle;       // 0 when a direction table chose the graphic
    int32_t x0, y0, x1, y1;   // box, inclusive
};
bool process_box(int32_t proc, ProcessBox& out, bool report, bool* table_refused);

// The background filled with colour 0 and the graphic put at the top-left
// corner (put_screen without the lookup).
void put_screen_graphic(int32_t file, int32_t code);

void bi_out_region();
void bi_define_region();
void bi_xput();
void bi_put();
void bi_put_screen();
void bi_map_xput();
void bi_map_put();
void bi_put_pixel();
void bi_get_pixel();
void bi_map_put_pixel();
void bi_map_get_pixel();
void bi_get_point();
void bi_clear_screen();
void bi_map_block_copy();
void bi_get_real_point();
void bi_screen_copy();
void bi_load_screen();
