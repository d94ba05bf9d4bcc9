/*
 * Keeps the table of fonts and the glyph metrics read from their file blocks, and builds the 6 x 8
 * system font. The system font is drawn as text, turned into row masks and then packed bits at
 * compile time, and expanded by system_font into slot 0 at one byte per pixel. Its block uses the
 * same record layout as a font file. Other slots hold heap blocks whose pixels checkpal_font
 * refits in place when palcrc changes. fnt_header_ok must accept a block before fnt_glyphs reads
 * it.
 */
#include "graphics/font.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "graphics/loaders.h"
#include "video/colors.h"
#include "vm/budget.h"

// Slot 0 points at a static block; the other slots own memory that clear_fonts_and_texts frees.
uint8_t* fonts[kFonts] = {};
FontInfo f_i[kFonts] = {};
TextObject texto[kTexts] = {};
// Glyph records decoded from each block; a glyph that cannot be drawn is left all zero.
Glyph font_glyphs[kFonts][256] = {};
uint32_t font_generation[kFonts] = {};
// Optional hook that may change a font's bytes in place. reread_font runs it again, because the
// bytes fresh from the file have not been through it.
void (*process_fnt)(uint8_t* bytes, int32_t length) = nullptr;

namespace {

// Our 6 x 8 glyphs, drawn as 8 rows of 5 columns ('#' ink) with the sixth
// column blank: printable ASCII, then letters, signs and symbols of the
// upper half. Codes 0, 32 and 255 stay blank.
struct Art {
    // Position in the 256-glyph table; a code without an entry keeps blank rows.
    int code;
    // Row after row, so row r, column c is character r * 5 + c.
    const char* rows;   // 40 characters
};

constexpr Art art[] = {
    {'!', "..#....#....#....#....#.........#......."},
    {'"', ".#.#..#.#..#.#.........................."},
    {'#', ".#.#..#.#.#####.#.#.#####.#.#..#.#......"},
    {'$', "..#...#####.#...###...#.#####...#......."},
    {'%', "##...##..#...#...#...#...#..##...##....."},
    {'&', ".##..#..#.#.#...#...#.#.##..#..##.#....."},
    {'\'', "..#....#...#............................"},
    {'(', "...#...#...#....#....#.....#.....#......"},
    {')', ".#.....#.....#....#....#...#...#........"},
    {'*', ".......#..#.#.#.###.#.#.#..#............"},
    {'+', ".......#....#..#####..#....#............"},
    {',', ".....................##....#...#........"},
    {'-', "...............#####...................."},
    {'.', "..........................##...##......."},
    {'/', ".........#...#...#...#...#.............."},
    {'0', ".###.#...##..###.#.###..##...#.###......"},
    {'1', "..#...##....#....#....#....#...###......"},
    {'2', ".###.#...#....#...#...#...#...#####....."},
    {'3', "#####...#...#.....#.....##...#.###......"},
    {'4', "...#...##..#.#.#..#.#####...#....#......"},
    {'5', "######....####.....#....##...#.###......"},
    {'6', "..##..#...#....####.#...##...#.###......"},
    {'7', "#####....#...#...#...#....#....#........"},
    {'8', ".###.#...##...#.###.#...##...#.###......"},
    {'9', ".###.#...##...#.####....#...#..##......."},
    {':', "......##...##........##...##............"},
    {';', "......##...##........##....#...#........"},
    {'<', "...#...#...#...#.....#.....#.....#......"},
    {'=', "..........#####.....#####..............."},
    {'>', ".#.....#.....#.....#...#...#...#........"},
    {'?', ".###.#...#....#...#...#.........#......."},
    {'@', ".###.#...##.####.#.##.####.....###......"},
    {'A', ".###.#...##...#######...##...##...#....."},
    {'B', "####.#...##...#####.#...##...#####......"},
    {'C', ".###.#...##....#....#....#...#.###......"},
    {'D', "###..#..#.#...##...##...##..#.###......."},
    {'E', "######....#....####.#....#....#####....."},
    {'F', "######....#....####.#....#....#........."},
    {'G', ".###.#...##....#.####...##...#.####....."},
    {'H', "#...##...##...#######...##...##...#....."},
    {'I', ".###...#....#....#....#....#...###......"},
    {'J', "..###...#....#....#....#.#..#..##......."},
    {'K', "#...##..#.#.#..##...#.#..#..#.#...#....."},
    {'L', "#....#....#....#....#....#....#####....."},
    {'M', "#...###.###.#.##.#.##...##...##...#....."},
    {'N', "#...##...###..##.#.##..###...##...#....."},
    {'O', ".###.#...##...##...##...##...#.###......"},
    {'P', "####.#...##...#####.#....#....#........."},
    {'Q', ".###.#...##...##...##.#.##..#..##.#....."},
    {'R', "####.#...##...#####.#.#..#..#.#...#....."},
    {'S', ".#####....#.....###.....#....#####......"},
    {'T', "#####..#....#....#....#....#....#......."},
    {'U', "#...##...##...##...##...##...#.###......"},
    {'V', "#...##...##...##...##...#.#.#...#......."},
    {'W', "#...##...##...##.#.##.#.##.#.#.#.#......"},
    {'X', "#...##...#.#.#...#...#.#.#...##...#....."},
    {'Y', "#...##...#.#.#...#....#....#....#......."},
    {'Z', "#####....#...#...#...#...#....#####....."},
    {'[', ".###..#....#....#....#....#....###......"},
    {'\\', ".....#.....#.....#.....#.....#.........."},
    {']', ".###....#....#....#....#....#..###......"},
    {'^', "..#...#.#.#...#........................."},
    {'_', "...................................#####"},
    {'`', ".#.....#.....#.........................."},
    {'a', "...........###.....#.#####...#.####....."},
    {'b', "#....#....#.##.##..##...##...#####......"},
    {'c', "...........###.#....#....#...#.###......"},
    {'d', "....#....#.##.##..###...##...#.####....."},
    {'e', "...........###.#...#######.....###......"},
    {'f', "..##..#..#.#...###...#....#....#........"},
    {'g', "...........#####...##...#.####....#.###."},
    {'h', "#....#....#.##.##..##...##...##...#....."},
    {'i', "..#........##....#....#....#...###......"},
    {'j', "...#........##....#....#....#.#..#..##.."},
    {'k', "#....#....#..#.#.#..##...#.#..#..#......"},
    {'l', ".##....#....#....#....#....#...###......"},
    {'m', "..........##.#.#.#.##.#.##...##...#....."},
    {'n', "..........#.##.##..##...##...##...#....."},
    {'o', "...........###.#...##...##...#.###......"},
    {'p', "..........####.#...##...#####.#....#...."},
    {'q', "...........#####...##...#.####....#....#"},
    {'r', "..........#.##.##..##....#....#........."},
    {'s', "...........#####.....###.....#####......"},
    {'t', ".#....#...###...#....#....#..#..##......"},
    {'u', "..........#...##...##...##..##.##.#....."},
    {'v', "..........#...##...##...#.#.#...#......."},
    {'w', "..........#...##...##.#.##.#.#.#.#......"},
    {'x', "..........#...#.#.#...#...#.#.#...#....."},
    {'y', "..........#...##...##...#.####....#.###."},
    {'z', "..........#####...#...#...#...#####....."},
    {'{', "...#...#....#...#.....#....#.....#......"},
    {'|', "..#....#....#....#....#....#....#......."},
    {'}', ".#.....#....#.....#...#....#...#........"},
    {'~', ".#.#.#.#................................"},
    {127, ".......#...#.#.#...##...######.........."},
    {145, "..........##.#...#.#.#####.#...#.##....."},
    {146, ".#####.#..#.#..####.#.#..#.#..#.###....."},
    {155, "..#...###.#.#..#.#..#.#...###...#......."},
    {156, "..##..#..#.#...###...#....#..##.##......"},
    {157, "#...#.#.#.#####..#..#####..#....#......."},
    {159, "...##..#....#...###...#....#..##........"},
    {166, ".###.....#.#####...#.####.....#####....."},
    {167, ".###.#...##...#.###......#####.........."},
    {168, "..#.........#...#...#....#...#.###......"},
    {169, "..........######....#..................."},
    {170, "..........#####....#....#..............."},
    {171, "#....#...##..#.#.#...#.###...#...#...###"},
    {172, "#....#...##..#.#.#...#.#.#.###...#....#."},
    {173, "..#.........#....#....#....#....#......."},
    {174, ".......#.#.#.#.#.#...#.#...#.#.........."},
    {175, ".....#.#...#.#...#.#.#.#.#.#............"},
    {224, "...........##.##..#.#..#.#..#..##.#....."},
    {225, ".##..#..#.#..#.###..#..#.#..#.###..#...."},
    {226, "######...##....#....#....#....#........."},
    {227, "..........#####.#.#..#.#..#.#..#.#......"},
    {228, "######.....#.....#...#...#....#####....."},
    {229, "...........#####..#.#..#.#..#..##......."},
    {230, "..........#..#.#..#.#..#.###..#....#...."},
    {231, "...........#.#.#.#....#....#....#......."},
    {232, "..#...###.#.#.##.#.#.###...#....#......."},
    {233, ".###.#...##...#######...##...#.###......"},
    {234, ".###.#...##...##...#.#.#..#.#.##.##....."},
    {235, "..##..#.....#...###.#..#.#..#..##......."},
    {236, "...........#.#.#.#.##.#.#.#.#..........."},
    {237, ".........#.###.#.#.##.#.#.###.#........."},
    {238, "..##..#...#....####.#.....#.....##......"},
    {239, ".###.#...##...##...##...##...##...#....."},
    {240, ".....#####.....#####.....#####.........."},
    {241, "..#....#..#####..#....#.......#####....."},
    {242, ".#.....#.....#...#...#........#####....."},
    {243, "...#...#...#.....#.....#......#####....."},
    {244, "...##..#.#..#....#....#....#....#....#.."},
    {245, "..#....#....#....#....#..#.#...#........"},
    {246, ".......#.......#####.......#............"},
    {247, "......#...#.#.#...#..#...#.#.#...#......"},
    {248, ".##..#..#.#..#..##......................"},
    {249, "................##...##................."},
    {250, ".................#......................"},
    {251, "...##...#....#....#.#.#...##....#......."},
    {252, "#.##..#..#.#..#.#..#...................."},
    {253, ".##.....#...#...###....................."},
    {254, "...........###..###..###..###..........."},
};

// Upper half. Accented letters reuse a base glyph's rows 2..7 under a mark
// in rows 0..1 (lowercase letters have nothing there).
struct Accented {
    int code;
    char base;
    // The first five characters replace row 0 and the last five row 1.
    const char* mark;   // 10 characters: rows 0 and 1
};

constexpr const char* kGrave = ".#......#.";
constexpr const char* kAcute = "...#...#..";
constexpr const char* kCirc = "..#...#.#.";
constexpr const char* kDiaer = ".#.#......";
constexpr const char* kTilde = ".#.#.#.#..";
constexpr const char* kRing = ".##...##..";

// Several codes share a base and a mark and so look the same: 132 and 142 are both 'a' under
// kDiaer.
constexpr Accented accented[] = {
    {128, 'c', ".........."}, {129, 'u', kDiaer}, {130, 'e', kAcute}, {131, 'a', kCirc},
    {132, 'a', kDiaer}, {133, 'a', kGrave}, {134, 'a', kRing}, {135, 'c', ".........."},
    {136, 'e', kCirc}, {137, 'e', kDiaer}, {138, 'e', kGrave}, {139, 'i', kDiaer},
    {140, 'i', kCirc}, {141, 'i', kGrave}, {142, 'a', kDiaer}, {143, 'a', kRing},
    {144, 'e', kAcute}, {147, 'o', kCirc}, {148, 'o', kDiaer}, {149, 'o', kGrave},
    {150, 'u', kCirc}, {151, 'u', kGrave}, {152, 'y', kDiaer}, {153, 'o', kDiaer},
    {154, 'u', kDiaer}, {160, 'a', kAcute}, {161, 'i', kAcute}, {162, 'o', kAcute},
    {163, 'u', kAcute}, {164, 'n', kTilde}, {165, 'n', kTilde},
};

// Column 0 is mask 0x20 and column 5 is 0x01, so "..#.." gives 0x08. Only five columns are read,
// which leaves the sixth as the gap between letters.
constexpr uint8_t row_of(const char* rows, int r)
{
    uint8_t v = 0;
    for (int c = 0; c < 5; ++c)
        if (rows[r * 5 + c] == '#') v = static_cast<uint8_t>(v | (0x20 >> c));
    return v;
}

struct Glyphs {
    uint8_t rows[256][8] = {};

    // Gives null for a code without art. Each base in `accented` therefore needs an entry in
    // `art`; since the table is built at compile time, a missing one stops the build.
    constexpr const char* art_of(int code) const
    {
        for (const Art& a : art)
            if (a.code == code) return a.rows;
        return nullptr;
    }
    constexpr void put(int code, const char* rows40)
    {
        for (int r = 0; r < 8; ++r) rows[code][r] = row_of(rows40, r);
    }
    // Box drawing: lines from the cell's middle towards the sides in `sides`
    // (1 up, 2 down, 4 left, 8 right), single (column 2, row 3) or double
    // (columns 1 and 3, rows 2 and 4). Lines reach the cell's edges, so
    // neighbouring cells join.
    constexpr void box(int code, int sides, bool twin)
    {
        // For sides 10 (down and right) in single lines, rows 0..2 stay blank, row 3 is 0x0F and
        // rows 4..7 are 0x08.
        for (int r = 0; r < 8; ++r) {
            uint8_t v = 0;
            // The upper and lower parts overlap in the middle, so a line towards either side
            // reaches the crossing and corners have no gap.
            const bool upper = twin ? r <= 4 : r <= 3;
            const bool lower = twin ? r >= 2 : r >= 3;
            // 0x08 is column 2; 0x14 is columns 1 and 3.
            if ((sides & 1 && upper) || (sides & 2 && lower)) v |= twin ? 0x14 : 0x08;
            if (twin ? (r == 2 || r == 4) : r == 3) {
                // The left masks include column 0 and the right ones column 5, the cell's outer
                // columns.
                if (sides & 4) v |= twin ? 0x3C : 0x38;
                if (sides & 8) v |= twin ? 0x17 : 0x0F;
            }
            rows[code][r] = v;
        }
    }

    constexpr Glyphs()
    {
        for (const Art& a : art) put(a.code, a.rows);
        for (const Accented& a : accented) {
            put(a.code, art_of(a.base));
            // The mark overwrites both rows instead of being added to them, so an accented 'i'
            // loses its dot.
            rows[a.code][0] = row_of(a.mark, 0);
            rows[a.code][1] = row_of(a.mark, 1);
        }
        // Must come after the accented loop, because put writes all eight rows and would clear row
        // 7 again.
        rows[128][7] = rows[135][7] = 0x10;   // cedillas
        // Shades and blocks.
        for (int r = 0; r < 8; ++r) {
            // The three shades rise in density: 8, 24 and 40 of the 48 pixels are ink.
            rows[176][r] = r % 2 ? 0x00 : (r % 4 ? 0x12 : 0x24);
            rows[177][r] = r % 2 ? 0x15 : 0x2A;
            rows[178][r] = r % 2 ? 0x37 : 0x3B;
            rows[219][r] = 0x3F;
            // 220 fills the lower half, 221 the left three columns, 222 the right three and 223
            // the upper half.
            rows[220][r] = r >= 4 ? 0x3F : 0;
            rows[221][r] = 0x38;
            rows[222][r] = 0x07;
            rows[223][r] = r < 4 ? 0x3F : 0;
        }
        // Lines 179..218: the sides of each, single or double.
        constexpr int sides[] = {3, 7, 7, 7, 6, 6, 7, 3, 6, 5, 5, 5, 6, 9, 13, 14, 11, 12, 15,
                                 11, 11, 3, 9, 10, 13, 14, 11, 12, 15, 13, 13, 14, 14, 9, 9, 10, 10, 15, 15, 5};
        for (int i = 0; i < 40; ++i) box(179 + i, sides[i], i % 3 == 1 || (i >= 20 && i < 30));
        // Must follow the loop, which also draws code 218; this call replaces that drawing.
        box(218, 10, false);
    }
};

constexpr Glyphs glyphs{};

// Six bytes for each glyph, 48 pixels in reading order with the first in the top bit. The ink of
// '!' at row 0, column 2 is bit 2, mask 0x20 of byte 0; at row 1, column 2 it is bit 8, mask 0x80
// of byte 1.
struct Packed {
    uint8_t bytes[1536] = {};
    constexpr Packed()
    {
        for (int c = 0; c < 256; ++c) {
            for (int bit = 0; bit < 48; ++bit) {
                const int r = bit / 6, col = bit % 6;
                if (glyphs.rows[c][r] & (0x20 >> col))
                    bytes[6 * c + bit / 8] = static_cast<uint8_t>(bytes[6 * c + bit / 8] | (0x80 >> (bit % 8)));
            }
        }
    }
};

constexpr Packed packed{};

// Static storage, so the pointer to it in slot 0 must never be passed to free.
uint8_t system_block[kSystemFontBlock];

// memcpy works at any alignment; the bytes are in the host's order, the same order get32 reads.
void put32(uint8_t* p, int32_t v)
{
    std::memcpy(p, &v, 4);
}

int32_t get32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

constexpr uint8_t kFntMagic[7] = {'f', 'n', 't', 0x1A, 0x0D, 0x0A, 0x00};

// Reads font n's file again over its block (same length only) and checks
// its glyphs again; false when it cannot be read or its length differs.
bool reread_font(int32_t n)
{
    // Until the length is known to match, the old block is untouched, so a failure leaves the font
    // usable as it was.
    const FileBytes r = read_file_whole(f_i[n].name, 114, 118);
    if (r.error) return false;
    // The block is reused, not reallocated: a longer file would run past its end, and a shorter
    // one would leave old bytes behind.
    const bool same = r.length == static_cast<size_t>(f_i[n].file_size);
    if (same) std::memcpy(fonts[n], r.bytes, r.length);
    std::free(r.bytes);
    if (!same) return false;
    // The hook runs before the glyph records are decoded, so that changes it makes to them are
    // seen.
    if (process_fnt) process_fnt(fonts[n], f_i[n].file_size);
    // The metrics go through a copy and only these three are taken back; the checksums stay for
    // checkpal_font to update.
    FontInfo info = f_i[n];
    fnt_glyphs(fonts[n], r.length, font_glyphs[n], &info);
    f_i[n].average_width = info.average_width;
    f_i[n].space_width = info.space_width;
    f_i[n].height = info.height;
    return true;
}

// Changes the pixels in place, from kFontPixels to the end of the file. file_size must be at least
// kFontPixels, as fnt_header_ok requires, or the subtraction would turn into a huge size.
void adapt_font(int32_t n)
{
    uint8_t* f = fonts[n];
    adaptar(f + kFontPixels, static_cast<size_t>(f_i[n].file_size - kFontPixels), f + 8, nullptr);
}

}  // namespace

// A reference to the packed table, so no second copy exists.
const uint8_t (&_06x08)[1536] = packed.bytes;

void clear_fonts_and_texts()
{
    // Starts at 1 because slot 0 is not heap memory. budget_remove gets each pointer while its
    // block still exists.
    for (int n = 1; n < kFonts; ++n) {
        budget_remove(fonts[n]);
        std::free(fonts[n]);
    }
    // Slot 0 is cleared as well, so system_font must run again before the system font can be used.
    // system_font_ink points into the same block and is dropped with it.
    for (auto& f : fonts) f = nullptr;
    system_font_ink = nullptr;
    std::memset(f_i, 0, sizeof f_i);
    std::memset(texto, 0, sizeof texto);
    std::memset(font_glyphs, 0, sizeof font_glyphs);
    std::memset(font_generation, 0, sizeof font_generation);
    process_fnt = nullptr;
}

// The length is tested first, so a short block is not read at all. fnt_glyphs reads its 256
// records without a check of its own and relies on this one.
bool fnt_header_ok(const uint8_t* bytes, size_t length)
{
    return length >= kFontPixels && std::memcmp(bytes, kFntMagic, 7) == 0;
}

void fnt_glyphs(const uint8_t* bytes, size_t length, Glyph out[256], FontInfo* info)
{
    // The metrics come from every glyph record as written, drawable or not:
    // the average over the widths that are not 0 (negative or above 255
    // too), the height over the glyphs with rows (of any width). Which
    // glyphs are drawn is decided apart from that, below.
    int64_t widths = 0, count = 0, height = 0;
    // Lets the first glyph with rows set the height even below zero: 8 rows at offset -20 give
    // -12, where a plain maximum starting from 0 would keep 0.
    bool any_height = false;
    for (int c = 0; c < 256; ++c) {
        const uint8_t* rec = bytes + kFontGlyphTable + 16 * c;
        // The fields are widened to 64 bits so that sums and products of extreme values in a
        // damaged file cannot overflow in the checks below.
        const int64_t w = get32(rec), h = get32(rec + 4), voff = get32(rec + 8), off = get32(rec + 12);
        if (w != 0) {
            widths += w;
            ++count;
        }
        if (h != 0 && (!any_height || h + voff > height)) {
            height = h + voff;
            any_height = true;
        }
        // Drawn only when 1..255 wide with its pixels wholly inside the file.
        const bool fits = w >= 1 && w <= 255 && h >= 0 && off >= 0 && off + w * h <= static_cast<int64_t>(length);
        // A 6 x 8 glyph needs 48 bytes: at offset length - 48 it just fits, and one byte later it
        // becomes an empty glyph.
        out[c] = fits ? Glyph{static_cast<int32_t>(w), static_cast<int32_t>(h), static_cast<int32_t>(voff),
                              static_cast<uint32_t>(off)}
                      : Glyph{};
    }
    // Widths 6, 8 and 0 give 14 / 2 = 7, and a space of 3. A font whose widths are all 0 gets 0
    // instead of a division by zero.
    info->average_width = count ? static_cast<int32_t>(widths / count) : 0;
    info->space_width = info->average_width / 2;
    // The 64-bit height may lie outside the 32-bit range, so it is clamped before it is narrowed.
    info->height = static_cast<int32_t>(height > INT32_MAX ? INT32_MAX : height < INT32_MIN ? INT32_MIN : height);
}

// Refits a loaded font when palcrc has changed. `checksum` tells which palette the pixels fit now,
// `own_checksum` which one they fit as loaded. Pixels are not adapted twice in a row, because each
// adaptation overwrites the values it started from. Slot 0 and empty slots are ignored.
void checkpal_font(int32_t n)
{
    if (n <= 0 || n >= kFonts || !fonts[n]) return;
    FontInfo& fi = f_i[n];
    // Costs only a comparison while the palette stays the same.
    if (fi.checksum == palcrc) return;
    if (fi.checksum != fi.own_checksum) {
        // Adapted to another palette: the pixels as loaded come first.
        if (!reread_font(n)) return;
        // On a return to the font's own palette the reread alone is enough: with own 10, current
        // 20 and palcrc 10 nothing is adapted. When the reread fails, `checksum` keeps its old
        // value, so the next call tries again.
        if (palcrc != fi.own_checksum) adapt_font(n);
        fi.checksum = palcrc;
        return;
    }
    // Here the pixels are still as loaded, so they can be adapted without reading the file.
    adapt_font(n);
    fi.checksum = palcrc;
}

// Builds slot 0 from the packed bits. It must run again after clear_fonts_and_texts, and calling
// it twice simply rebuilds the same block.
void system_font()
{
    std::memset(system_block, 0, sizeof system_block);
    for (int c = 0; c < 256; ++c) {
        uint8_t* rec = system_block + kFontGlyphTable + 16 * c;
        put32(rec, 6);
        put32(rec + 4, 8);
        put32(rec + 8, 0);
        // Each glyph takes 48 bytes, one for each pixel, so the pixels of 'A' (65) begin 3120
        // bytes after kFontPixels.
        put32(rec + 12, kFontPixels + 48 * c);
        font_glyphs[0][c] = {6, 8, 0, static_cast<uint32_t>(kFontPixels + 48 * c)};
        uint8_t* px = system_block + kFontPixels + 48 * c;
        // The top bit of each byte comes first, matching Packed; pixels become 1 for ink and 0
        // elsewhere.
        for (int bit = 0; bit < 48; ++bit) px[bit] = (_06x08[6 * c + bit / 8] >> (7 - bit % 8)) & 1;
    }
    fonts[0] = system_block;
    system_font_ink = system_block + kFontPixels;
    f_i[0] = {};
    f_i[0].average_width = 6;
    f_i[0].space_width = 3;
    f_i[0].height = 8;
    // Set to 1, the same value the ink pixels have just been given.
    last_c1 = 1;
}

// Null before system_font has run and after clear_fonts_and_texts, so callers must test the
// result.
uint8_t* system_font_pixels()
{
    return fonts[0] ? fonts[0] + kFontPixels : nullptr;
}
