// The graphics table: every loaded graphic, found by file number (0..63)
// and graphic code. File 0 always exists (2000 codes: 1..999 for an FPG
// loaded into entry 0, 1000..1999 the map codes of single graphics); files
// 1..63 have 1000 codes while an FPG is loaded into them.
//
// A graphic pointer points at its header (all fields little-endian):
//   offset 0   code (FPG graphics only)     offset 52  width
//   offset 4   entry length (FPG only)      offset 56  height
//   offset 8   44 bytes not interpreted     offset 60  control points N
//   offset 64  N control points (x, y; 16 bits each), then the pixels,
//              width x height bytes, row by row from the top; 0 transparent.
// Centre: control point 0 unless N is 0 or its x is 0xFFFF, else
// (width / 2, height / 2).
#pragma once

#include <cstdint>
#include <cstring>

constexpr int kGraphicFiles = 64;
constexpr int kFileCodes = 1000;       // codes of files 1..63
constexpr int kFile0Codes = 2000;      // codes of file 0 (map codes from 1000)
constexpr int kFirstMapCode = 1000;

struct Grafico {
    uint8_t* fpg;    // the FPG file's bytes as loaded; null = entry free
    uint8_t** grf;   // graphic pointers by code; null = no graphic array
};

extern Grafico g[kGraphicFiles];
extern int32_t max_grf;         // code limit of the file last looked up (2000 for file 0, else 1000)
extern int32_t next_map_code;   // where the search for a free map code starts

// Fields of a graphic header.
inline int32_t gr_field(const uint8_t* gr, int offset)
{
    int32_t v;
    std::memcpy(&v, gr + offset, 4);
    return v;
}
inline int32_t gr_width(const uint8_t* gr) { return gr_field(gr, 52); }
inline int32_t gr_height(const uint8_t* gr) { return gr_field(gr, 56); }
inline int32_t gr_points(const uint8_t* gr) { return gr_field(gr, 60); }
// Control point k (x, y as signed 16-bit values).
inline int16_t gr_point_x(const uint8_t* gr, int k)
{
    int16_t v;
    std::memcpy(&v, gr + 64 + 4 * k, 2);
    return v;
}
inline int16_t gr_point_y(const uint8_t* gr, int k)
{
    int16_t v;
    std::memcpy(&v, gr + 66 + 4 * k, 2);
    return v;
}
inline const uint8_t* gr_pixels(const uint8_t* gr) { return gr + 64 + 4 * gr_points(gr); }
inline uint8_t* gr_pixels(uint8_t* gr) { return gr + 64 + 4 * gr_points(gr); }

// Validates (file, code) in the order every built-in uses and returns the
// graphic, or reports the first error through e() and returns null: file
// outside 0..63 is error 109; code outside 1..max_grf-1 error 110; no
// graphic array error 111; no graphic with that code error 121. Sets
// max_grf.
uint8_t* graphic_lookup(int32_t file, int32_t code);

// File 0's graphic array, created empty (start-up); every other entry free.
void init_graphics_table();
// Releases every graphic and returns the table to its start values (tests).
void graphics_table_reset();
