// FNT fonts for the game: read and written from byte buffers, made from BDF
// bitmap fonts or from a PNG glyph grid, and drawn as a sample sheet.
// Readers never look outside the bytes they are given and return an empty
// string or the reason the input is refused.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gfxfiles.h"

namespace qgfx {

struct FontGlyph {
    int width = 0, height = 0;   // width 0: absent
    int voff = 0;                // rows below the text's top
    std::vector<uint8_t> pixels; // width * height, 0 transparent
};

struct Font {
    Palette palette{};
    std::array<FontGlyph, 256> glyphs;
};

// An FNT file. Glyphs whose pixels lie outside the file, whose width is not
// 1..255 or whose height is negative are refused with their code.
std::string read_fnt(const std::vector<uint8_t>& bytes, Font* out);
std::vector<uint8_t> write_fnt(const Font& font);

// A BDF font: the glyphs with encodings 0..255, drawn in colour 1 (white in
// the palette made for it). A glyph's width is its advance (DWIDTH); its
// rows are placed from the font's ascent down.
std::string read_bdf(const std::string& text, Font* out);

// A glyph grid: the PNG is 16 x 16 cells of equal size, codes 0..255 row by
// row from the top left. In each cell the glyph runs from the cell's left
// edge to its rightmost non-zero pixel, and from its first to its last row
// with a non-zero pixel (that first row is its vertical offset); a cell
// without one is absent. The palette is the PNG's.
std::string font_from_grid(const Image& grid, Font* out);
// The sample sheet: the 256 glyphs in the same 16 x 16 layout, a cell as
// wide as the widest glyph and as high as the font (the greatest offset plus
// height), each glyph at its offset from the cell's top, with the font's
// palette. Read back as a grid it gives the same pixels in the same places
// (a glyph's transparent columns on the right are not kept).
Image font_sheet(const Font& font);

}  // namespace qgfx
