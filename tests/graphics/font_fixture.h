// FNT fonts made by the tests and a fixture that loads them and draws the
// text objects into a cleared screen.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "graphics/graphics_fixture.h"
#include "graphics/text.h"
#include "video/screen.h"

struct GlyphSpec {
    int code;
    int32_t w, h, voff;
    Bytes pixels;                 // empty: w * h bytes of value `code`
    int32_t offset = INT32_MIN;   // INT32_MIN: where the pixels are put
};

// An FNT file with the given glyphs (every other glyph absent).
inline Bytes fnt_bytes(const std::vector<GlyphSpec>& glyphs, const Bytes& pal = test_palette())
{
    Bytes b(5452, 0);
    const uint8_t magic[8] = {'f', 'n', 't', 0x1A, 0x0D, 0x0A, 0x00, 0x00};
    std::memcpy(b.data(), magic, 8);
    std::memcpy(b.data() + 8, pal.data(), 768);
    for (const GlyphSpec& gs : glyphs) {
        const size_t at = b.size();
        const size_t n = gs.w > 0 && gs.h > 0 ? static_cast<size_t>(gs.w) * static_cast<size_t>(gs.h) : 0;
        for (size_t k = 0; k < n; ++k) b.push_back(gs.pixels.empty() ? static_cast<uint8_t>(gs.code) : gs.pixels[k]);
        const size_t rec = 1356 + 16 * static_cast<size_t>(gs.code);
        put32le(b, rec, gs.w);
        put32le(b, rec + 4, gs.h);
        put32le(b, rec + 8, gs.voff);
        put32le(b, rec + 12, gs.offset == INT32_MIN ? static_cast<int32_t>(at) : gs.offset);
    }
    return b;
}

// Every printable character 2 x 3 pixels of its own code; space absent.
// A row of a text in it reads back as its characters, each twice.
inline std::vector<GlyphSpec> code_glyphs()
{
    std::vector<GlyphSpec> v;
    for (int c = 33; c < 127; ++c) v.push_back({c, 2, 3, 0, {}});
    return v;
}

class TextFixture : public GraphicsFixture {
public:
    static constexpr int32_t kText = kStrings + 200;   // a string variable for texts
    static constexpr int32_t kInt = kGlobals + 10;     // an integer variable for texts

    int32_t load_font(const std::vector<GlyphSpec>& glyphs, const std::string& file = "t.fnt")
    {
        return load("load_fnt", file, fnt_bytes(glyphs));
    }
    // Clears the screen and draws the text objects 0..255.
    static void draw()
    {
        std::memset(copia, 0, static_cast<size_t>(vga_an) * static_cast<size_t>(vga_al));
        pinta_textos(0);
    }
    static uint8_t at(int x, int y) { return copia[y * vga_an + x]; }
    // Row y of the screen from x, as characters (0 as '.').
    static std::string row(int x, int y, int n)
    {
        std::string s;
        for (int k = 0; k < n; ++k) {
            const uint8_t v = at(x + k, y);
            s += v ? static_cast<char>(v) : '.';
        }
        return s;
    }
};
