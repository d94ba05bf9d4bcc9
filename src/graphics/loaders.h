// Graphic files and loading: the FPG, MAP, PCX and PAL readers,
// palette adoption and forcing, colour adaptation, map codes, and the
// built-ins that load, create, describe and release graphics and palettes;
// convert_palette. The MAP writer and save_map/save_pcx are in
// graphics/pcx.h.
//
// Every reader stays inside the bytes it was given: an FPG entry that runs
// past the file's end, a MAP whose size disagrees with its bytes, a PCX whose
// runs overflow the image, a short PAL are refused or cut (see the notes at
// each function), and a refused file leaves the tables and the palette as
// they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern int32_t paleta_cargada;   // 1 once a palette was adopted (or load_pal ran)
extern int32_t adaptar_paleta;   // 1 while the palette is forced (force_pal)
// A PCX image of more pixels than this is refused as out of memory (100)
// before anything is allocated (the fuzz targets lower it).
extern int64_t graphic_pixel_limit;

// Plug-in hooks, null until the plug-in module sets them: called with a
// recognised file's bytes and length before anything is taken from them.
extern void (*process_fpg)(uint8_t* bytes, int32_t length);
extern void (*process_map)(uint8_t* bytes, int32_t length);

// Whatever keeps pointers into graphics (the planes) is told before they
// are released: file, and the codes first..last that go. At most
// kReleaseListeners; they are forgotten by loaders_reset.
constexpr int kReleaseListeners = 4;
using GraphicsReleased = void (*)(int32_t file, int32_t first, int32_t last);
void on_graphics_released(GraphicsReleased listener);

// For load_screen (src/render): loads the MAP or PCX file named by the
// string value `name` exactly as load_map/pcx does (pack file first, then
// the lookup; palette adoption; colour adaptation) and returns its map code
// in file 0, or 0 when the load failed (the error already reported through
// e(): 143, 144, 100 or 200).
int32_t load_map_file(int32_t name);
// Releases the graphic at a map code as unload_map/pcx does (codes outside
// 1000..1999 and empty codes are ignored).
void unload_map_code(int32_t code);

// A file read whole by read_file_whole: the bytes (malloc'd, the caller's)
// and their length, or the error to report (bytes null).
struct FileBytes {
    uint8_t* bytes;
    std::size_t length;
    int error;
};
// Reads a file whole as the graphic loaders do: the pack file first (-2 is
// error 100, an empty member 200), then the lookup (`not_found` when it is
// not there, `no_memory` when it cannot be held).
FileBytes read_file_whole(const std::string& name, int not_found, int no_memory);

// Map-code allocation: stores the graphic pointer at the first free code
// from next_map_code upward (wrapping from 1999 to 1000) and returns the
// code; 0 when all 1000 map codes are in use (the pointer is not stored).
int32_t alloc_map_code(uint8_t* graphic);

// Palette adoption of a 768-byte palette (6-bit components).
void adopt_palette(const uint8_t* pal);
// Colour adaptation (adaptar): pixels, count, palette, optional table.
void adaptar(uint8_t* pixels, std::size_t count, const uint8_t* pal, const uint8_t* table);
// The translation table of a palette: entry 0 = 0, entry i = find_color of
// colour i.
void build_translation(const uint8_t* pal, uint8_t table[256]);

// Accepts a PCX header: at least 128 bytes, run-length encoded, 8 bits, one
// plane.
bool es_PCX(const uint8_t* bytes, std::size_t length);
// PCX decoding into w x h pixels (the width and height of the header) and a
// 768-byte palette in 6-bit components. Every write is clamped to the w x h
// pixels and every read to the file's bytes (mended fault: a decoder that
// writes whole packets overruns the destination when a run crosses a line end). The
// palette is the 768 bytes after the last packet read, or the file's last
// 768 bytes when fewer follow; zeros where the file has none.
void descomprime_PCX(const uint8_t* bytes, std::size_t length, uint8_t* pixels, uint8_t pal[768]);

// The graphics state of this module back to its start values (tests,
// reset): flags, hooks, the pixel limit; map-code blocks are released by
// graphics_table_reset.
void loaders_reset();

// Built-ins 2, 3, 7, 20, 72, 73, 75, 87, 165.
void bi_load_pal();
void bi_load_fpg();
void bi_unload_fpg();
void bi_load_map();
void bi_unload_map();
void bi_new_map();
void bi_graphic_info();
void bi_force_pal();
void bi_convert_palette();
