/*
 * Builds a Font from FNT bytes, BDF text or a picture grid, and turns a Font back into FNT bytes
 * or a picture. The three readers fill a local Font and move it to *out as their last step, so a
 * refused input leaves the caller's Font as it was. Glyphs are found by character code, and the
 * writers rely on pixels holding width * height bytes, row by row. Palette components take 8 bits
 * in memory and 6 in an FNT file, so they are scaled on the way in and out.
 */
#include "fontfiles.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace qgfx {

namespace {

// The writer emits all eight bytes; the reader compares the first seven, so the last may hold
// anything.
constexpr uint8_t kMagic[8] = {'f', 'n', 't', 0x1A, 0x0D, 0x0A, 0x00, 0x00};
constexpr size_t kGlyphTable = 1356;
// End of the glyph table: 1356 + 256 records * 16 bytes = 5452. Pixel offsets in the records count
// from the start of the file, not from here.
constexpr size_t kPixels = 5452;

int32_t get32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
// Overwrites four bytes that must already exist; the vector is not grown.
void put32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One glyph of a BDF font being read.
struct BdfChar {
    int encoding = -1, advance = 0;
    int bbw = 0, bbh = 0, bbx = 0, bby = 0;
    std::vector<std::string> rows;
};

void place_bdf_char(const BdfChar& c, int ascent, Font* out)
{
    // An encoding of -1, also the default when a character has no ENCODING line, drops the glyph
    // here.
    if (c.encoding < 0 || c.encoding > 255) return;
    // A box that reaches past the advance widens the glyph: advance 6 with bbx 1 and bbw 8 gives
    // 9. The cap of 255 is the widest glyph read_fnt accepts.
    const int width = std::min(255, std::max(c.advance, c.bbx + c.bbw));
    if (width <= 0) return;
    FontGlyph& g = out->glyphs[static_cast<size_t>(c.encoding)];
    g.width = width;
    g.height = c.bbh;
    // BDF measures up from the baseline, voff down from the text's top: with ascent 12, bby -3 and
    // bbh 10 the box's top is 7 above the baseline, so voff is 5.
    g.voff = ascent - (c.bby + c.bbh);
    g.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(c.bbh), 0);
    // The pixels start at 0, so missing rows or missing hex digits simply stay transparent.
    for (int r = 0; r < c.bbh && r < static_cast<int>(c.rows.size()); ++r) {
        const std::string& hex = c.rows[static_cast<size_t>(r)];
        for (int x = 0; x < c.bbw && x / 4 < static_cast<int>(hex.size()); ++x) {
            const int d = hex_digit(hex[static_cast<size_t>(x / 4)]);
            const int px = c.bbx + x;
            // A digit's high bit is its leftmost pixel: x = 5 reads the second digit with mask 4.
            // Ink left of column 0 (a negative bbx) or past the capped width is dropped.
            if (d >= 0 && (d & (8 >> (x % 4))) && px >= 0 && px < width)
                g.pixels[static_cast<size_t>(r * width + px)] = 1;
        }
    }
}

}  // namespace

std::string read_fnt(const std::vector<uint8_t>& bytes, Font* out)
{
    if (bytes.size() < 7 || std::memcmp(bytes.data(), kMagic, 7) != 0) return "not an FNT font (no fnt header)";
    if (bytes.size() < kPixels) return "too short for an FNT font's glyph table";
    Font f;
    for (size_t i = 0; i < 768; ++i) f.palette[i] = static_cast<uint8_t>((bytes[8 + i] & 63) * 4);
    for (int c = 0; c < 256; ++c) {
        const uint8_t* rec = bytes.data() + kGlyphTable + 16 * static_cast<size_t>(c);
        // Widened to 64 bits so that off + w * h below cannot overflow before it is compared with
        // the file's size.
        const int64_t w = get32(rec), h = get32(rec + 4), voff = get32(rec + 8), off = get32(rec + 12);
        // Tested before the range checks, so the other fields of an absent glyph may hold
        // anything.
        if (w == 0) continue;
        if (w < 0 || w > 255 || h < 0 || off < 0 || off + w * h > static_cast<int64_t>(bytes.size()))
            return "glyph " + std::to_string(c) + " lies outside the file or has a bad size";
        FontGlyph& g = f.glyphs[static_cast<size_t>(c)];
        g.width = static_cast<int>(w);
        g.height = static_cast<int>(h);
        g.voff = static_cast<int>(voff);
        g.pixels.assign(bytes.begin() + off, bytes.begin() + off + w * h);
    }
    *out = std::move(f);
    return {};
}

std::vector<uint8_t> write_fnt(const Font& font)
{
    std::vector<uint8_t> b(kPixels, 0);
    std::memcpy(b.data(), kMagic, 8);
    // Inverse of the * 4 in read_fnt: 252 is stored as 63 and reads back as 252, while 255 also
    // becomes 63 and loses its low bits.
    for (size_t i = 0; i < 768; ++i) b[8 + i] = static_cast<uint8_t>(font.palette[i] >> 2);
    for (size_t c = 0; c < 256; ++c) {
        const FontGlyph& g = font.glyphs[c];
        const size_t rec = kGlyphTable + 16 * c;
        if (g.width <= 0) continue;
        put32(b, rec, g.width);
        put32(b, rec + 4, g.height);
        put32(b, rec + 8, g.voff);
        // Must come before the insert: the buffer's current end is where this glyph's pixels will
        // start, 5452 for the first glyph present.
        put32(b, rec + 12, static_cast<int32_t>(b.size()));
        b.insert(b.end(), g.pixels.begin(), g.pixels.end());
    }
    return b;
}

// Runs as a small state machine: STARTCHAR resets c, BITMAP switches to collecting rows, and
// ENDCHAR draws the finished character into f.
std::string read_bdf(const std::string& text, Font* out)
{
    std::istringstream in(text);
    std::string line, word;
    // Comments and blank lines may come before STARTFONT.
    int line_no = 0;
    bool started = false;
    while (!started && std::getline(in, line)) {
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line.rfind("COMMENT", 0) == 0) continue;
        if (line.rfind("STARTFONT", 0) != 0) break;
        started = true;
    }
    if (!started) return "not a BDF font (no STARTFONT)";
    Font f;
    f.palette[3] = f.palette[4] = f.palette[5] = 252;   // colour 1 white, the rest black
    int ascent = -1, box_h = 0, box_y = 0, glyphs = 0;
    BdfChar c;
    bool in_char = false, in_bitmap = false;
    while (std::getline(in, line)) {
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream ls(line);
        ls >> word;
        if (in_bitmap) {
            if (word == "ENDCHAR") {
                // Without a FONT_ASCENT so far, the top of the font's bounding box stands in:
                // height 16 with y offset -4 gives 12. The ascent is used at once, so one given
                // later does not move glyphs already placed.
                place_bdf_char(c, ascent >= 0 ? ascent : box_h + box_y, &f);
                glyphs += c.encoding >= 0 && c.encoding <= 255;
                in_char = in_bitmap = false;
            } else {
                c.rows.push_back(word);
            }
            continue;
        }
        if (word == "FONTBOUNDINGBOX") {
            int w = 0;
            ls >> w >> box_h >> w >> box_y;
        } else if (word == "FONT_ASCENT") {
            ls >> ascent;
        } else if (word == "STARTCHAR") {
            c = BdfChar{};
            in_char = true;
        } else if (in_char && word == "ENCODING") {
            ls >> c.encoding;
        } else if (in_char && word == "DWIDTH") {
            ls >> c.advance;
        } else if (in_char && word == "BBX") {
            ls >> c.bbw >> c.bbh >> c.bbx >> c.bby;
            // With the width capped at 255, the height limit keeps one glyph's pixels to 255 *
            // 4096 bytes.
            if (!ls || c.bbw < 0 || c.bbh < 0 || c.bbw > 4096 || c.bbh > 4096)
                return "line " + std::to_string(line_no) + ": bad BBX";
        } else if (in_char && word == "BITMAP") {
            in_bitmap = true;
        }
    }
    if (in_char) return "the last character has no ENDCHAR";
    if (glyphs == 0) return "no character with an encoding 0..255";
    *out = std::move(f);
    return {};
}

std::string font_from_grid(const Image& grid, Font* out)
{
    if (grid.width % 16 != 0 || grid.height % 16 != 0 || grid.width == 0 || grid.height == 0)
        return "a glyph grid is 16 x 16 cells: its width and height must be multiples of 16";
    const int cw = grid.width / 16, ch = grid.height / 16;
    if (cw > 255) return "a glyph grid's cells are at most 255 pixels wide";
    Font f;
    f.palette = grid.palette;
    for (int code = 0; code < 256; ++code) {
        // With 8 x 16 cells, code 65 is column 1 of row 4, so its cell starts at x 8, y 64.
        const int x0 = (code % 16) * cw, y0 = (code / 16) * ch;
        int right = -1, top = -1, bottom = -1;
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                if (grid.pixels[static_cast<size_t>((y0 + y) * grid.width + x0 + x)]) {
                    // No left bound is tracked: blank columns on the left stay part of the glyph,
                    // since it has no horizontal offset to hold them.
                    right = std::max(right, x);
                    if (top < 0) top = y;
                    bottom = y;
                }
        if (right < 0) continue;
        FontGlyph& g = f.glyphs[static_cast<size_t>(code)];
        g.width = right + 1;
        g.height = bottom - top + 1;
        g.voff = top;
        for (int y = top; y <= bottom; ++y)
            for (int x = 0; x <= right; ++x)
                g.pixels.push_back(grid.pixels[static_cast<size_t>((y0 + y) * grid.width + x0 + x)]);
    }
    *out = std::move(f);
    return {};
}

Image font_sheet(const Font& font)
{
    // Starting at 1 keeps the sheet from being empty when the font has no glyphs.
    int cw = 1, ch = 1;
    for (const FontGlyph& g : font.glyphs) {
        if (g.width <= 0) continue;
        cw = std::max(cw, g.width);
        ch = std::max(ch, g.voff + g.height);
    }
    // Bounds the sheet to 16 * 4096 rows; glyph rows beyond the cell are skipped below, as are
    // those a negative voff puts above it.
    ch = std::min(ch, 4096);
    Image img;
    img.width = 16 * cw;
    img.height = 16 * ch;
    img.palette = font.palette;
    img.pixels.assign(static_cast<size_t>(img.width) * static_cast<size_t>(img.height), 0);
    for (int code = 0; code < 256; ++code) {
        const FontGlyph& g = font.glyphs[static_cast<size_t>(code)];
        const int x0 = (code % 16) * cw, y0 = (code / 16) * ch;
        for (int r = 0; r < g.height; ++r) {
            const int y = g.voff + r;
            if (y < 0 || y >= ch) continue;
            for (int x = 0; x < g.width; ++x)
                img.pixels[static_cast<size_t>((y0 + y) * img.width + x0 + x)] =
                    g.pixels[static_cast<size_t>(r * g.width + x)];
        }
    }
    return img;
}

}  // namespace qgfx
