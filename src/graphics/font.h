// Fonts and text objects: the font table with the system font (font 0, 6 x 8
// pixels, built at start-up), the font information records and the table of
// text objects. Loading FNT files and drawing texts live here too once they
// exist.
#pragma once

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

struct TextObject {
    int32_t kind;        // 0 string, 1 integer
    uint8_t* font;       // font block, null = free object
    int32_t x, y;        // anchor
    int32_t value;       // cell index of the string or of the integer
    int32_t alignment;   // 3 x vertical + horizontal
    int32_t reserved;
    int32_t drawn_x, drawn_y, drawn_w, drawn_h;   // rectangle last drawn; drawn_w 0 = none
};

extern uint8_t* fonts[kFonts];
extern FontInfo f_i[kFonts];
extern TextObject texto[kTexts];
extern const uint8_t (&_06x08)[1536];   // packed glyphs: 6 bytes per code, rows of 6 bits from the top

// Clears the font table and the text objects (font 0 included).
void clear_fonts_and_texts();
// Builds font 0 from the packed glyphs (ink 1, background 0); last_c1 = 1.
void system_font();
// Pixel bytes of font 0 (12288, glyph c at 48 * c), or null before start-up.
uint8_t* system_font_pixels();
