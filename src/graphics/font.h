// Fonts and text objects: the font table with the system font (font 0, 6 x 8
// pixels, built at start-up), the FNT reader with its glyph checks, the font
// information records, the palette check of loaded fonts and the table of
// text objects. The text built-ins and the drawing are in graphics/text.h.
//
// An FNT file: "fnt\x1a\r\n\0" and one free byte, the palette at 8 (768
// bytes, 6-bit), 580 free bytes, at 1356 the 256 glyph records (width,
// height, vertical offset, data offset: signed 32-bit little-endian), the
// pixels from 5452 on. A font is kept whole in memory as read.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kFonts = 32;
constexpr int kTexts = 257;
constexpr int kDemoText = 256;
constexpr int kSystemFontBlock = 17740;   // font 0, laid out like an FNT file
constexpr int kFontGlyphTable = 1356;     // 256 records of width, height, offset, data offset
constexpr int kFontPixels = 5452;         // first pixel byte of font 0
constexpr int kSystemFontPixels = 12288;  // 256 glyphs x 48 pixels

struct FontInfo {
    int32_t average_width;
    int32_t space_width;
    int32_t reserved;
    int32_t height;
    int32_t own_checksum;
    int32_t checksum;
    int32_t file_size;
    char name[80];
};

// A glyph as drawn: checked against the font's bytes when the font is read.
// w 0 = absent (drawn as an advance of the space width).
struct Glyph {
    int32_t w, h;        // 1..255 x 0.. pixels
    int32_t voff;        // added to the text's top row
    uint32_t offset;     // first pixel byte, from the font block's start
};

struct TextObject {
    int32_t kind;        // 0 string, 1 integer
    uint8_t* font;       // font block, null = free object
    int32_t font_number; // the font it was made with: drawn only while that
    uint32_t generation; // number still holds the same load of it
    int32_t x, y;        // anchor
    int32_t value;       // cell index of the string or of the integer
    int32_t alignment;   // 3 x vertical + horizontal
    int32_t reserved;
    int32_t drawn_x, drawn_y, drawn_w, drawn_h;   // rectangle last drawn; drawn_w 0 = none
};

extern uint8_t* fonts[kFonts];
extern FontInfo f_i[kFonts];
extern TextObject texto[kTexts];
extern Glyph font_glyphs[kFonts][256];
// Counts the loads and unloads of each font number, so that a text made
// with a font that was unloaded is not revived by a later font that happens
// to get the same block address.
extern uint32_t font_generation[kFonts];
extern const uint8_t (&_06x08)[1536];   // packed glyphs: 6 bytes per code, rows of 6 bits from the top

// Plug-in hook (null when none): called with a font file's bytes and their
// length after it was read, before anything is taken from them.
extern void (*process_fnt)(uint8_t* bytes, int32_t length);

// Releases the loaded fonts and clears the font table, the glyph tables and
// the text objects (font 0 included); the hook back to null.
void clear_fonts_and_texts();
// True when the bytes start with the FNT header and hold the glyph table.
bool fnt_header_ok(const uint8_t* bytes, std::size_t length);
// Reads the 256 glyph records of an FNT's bytes (fnt_header_ok) into `out`.
// A glyph whose width is not 1..255, whose height is negative or whose
// pixels are not wholly inside the bytes is absent. Fills the average
// width, space width and height of `info`.
void fnt_glyphs(const uint8_t* bytes, std::size_t length, Glyph out[256], FontInfo* info);
// Brings the pixels of loaded font n in line with the current palette
// (nothing for 0 or a free number): adapted once per palette change, read
// again from its file first when they were adapted to another palette.
void checkpal_font(int32_t n);
// Builds font 0 from the packed glyphs (ink 1, background 0); last_c1 = 1.
void system_font();
// Pixel bytes of font 0 (12288, glyph c at 48 * c), or null before start-up.
uint8_t* system_font_pixels();
