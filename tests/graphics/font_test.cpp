// Fonts as pictures: the system font on the screen, strings rendered into
// graphics by write_in_map (sizes, centres, clipping), and an FNT made by
// the asset tool from a small BDF font.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/font_fixture.h"
#include "graphics/graphic_table.h"
#include "video/colors.h"

namespace {

using FontTest = TextFixture;
using Grid = std::vector<std::string>;

// The screen from (x, y), w x h: '.' colour 0, '#' `ink`, 's' `edge`, '?'
// anything else.
Grid screen_grid(int x, int y, int w, int h, uint8_t ink, uint8_t edge)
{
    Grid g;
    for (int r = 0; r < h; ++r) {
        std::string s;
        for (int c = 0; c < w; ++c) {
            const uint8_t v = copia[(y + r) * vga_an + x + c];
            s += v == 0 ? '.' : v == ink ? '#' : v == edge ? 's' : '?';
        }
        g.push_back(s);
    }
    return g;
}

// A graphic's pixels as characters (0 as '.').
Grid map_grid(const uint8_t* gr)
{
    Grid g;
    for (int r = 0; r < gr_height(gr); ++r) {
        std::string s;
        for (int c = 0; c < gr_width(gr); ++c) {
            const uint8_t v = gr_pixels(gr)[r * gr_width(gr) + c];
            s += v ? static_cast<char>(v) : '.';
        }
        g.push_back(s);
    }
    return g;
}

TEST_F(FontTest, SystemFontPicture)
{
    // With the system palette the ink is colour 15 and its dark edge, one
    // pixel to the right, colour 240.
    ASSERT_EQ(last_c1, 15);
    call("write", {0, 1, 1, 0, str(kText, "A!g")});
    draw();
    const Grid want = {
        "....................",
        "..###s...#s.........",
        ".#s..#s..#s.........",
        ".#s..#s..#s...####s.",
        ".#####s..#s..#s..#s.",
        ".#s..#s..#s..#s..#s.",
        ".#s..#s.......####s.",
        ".#s..#s..#s......#s.",
        "..............###s..",
        "....................",
    };
    EXPECT_EQ(screen_grid(0, 0, 20, 10, 15, 240), want);
}

TEST_F(FontTest, SystemFontGivenGlyphs)
{
    const uint8_t a[6] = {0x72, 0x28, 0xBE, 0x8A, 0x28, 0x80};
    EXPECT_EQ(std::memcmp(_06x08 + 6 * 65, a, 6), 0);
    for (const int blank : {0, 32, 255})
        for (int k = 0; k < 6; ++k) EXPECT_EQ(_06x08[6 * blank + k], 0) << blank;
}

TEST_F(FontTest, WriteInMapSizesAndCentres)
{
    const int32_t s = str(kText, "AB");
    const int cx[3] = {0, 6, 11}, cy[3] = {0, 4, 7};
    for (int32_t a = 0; a < 9; ++a) {
        const int32_t code = call("write_in_map", {0, s, a});
        ASSERT_GE(code, 1000) << a;
        const uint8_t* gr = g[0].grf[code];
        EXPECT_EQ(gr_width(gr), 12);
        EXPECT_EQ(gr_height(gr), 8);
        EXPECT_EQ(gr_points(gr), 1);
        EXPECT_EQ(gr_point_x(gr, 0), cx[a % 3]) << a;
        EXPECT_EQ(gr_point_y(gr, 0), cy[a / 3]) << a;
        // Row 1 of "A" and of "B", ink and edge: #s..#s #s..#s
        const std::vector<uint8_t> row1(gr_pixels(gr) + 12, gr_pixels(gr) + 24);
        EXPECT_EQ(row1, (std::vector<uint8_t>{15, 240, 0, 0, 15, 240, 15, 240, 0, 0, 15, 240}));
        EXPECT_EQ(call("unload_map", {code}), code);
    }
}

TEST_F(FontTest, WriteInMapClipsGlyphsToTheGraphic)
{
    // 'v' reaches two rows above the text (the bottom cannot overflow: the
    // height is the greatest bottom): its rows -2 and -1 must stay out of
    // the graphic's header.
    std::vector<GlyphSpec> glyphs = code_glyphs();
    for (GlyphSpec& gs : glyphs)
        if (gs.code == 'v') {
            gs.voff = -2;
            gs.pixels = {'1', '1', '2', '2', '3', '3'};
        }
    const int32_t f = load_font(glyphs);
    const int32_t code = call("write_in_map", {f, str(kText, "AvB"), 0});
    const uint8_t* gr = g[0].grf[code];
    EXPECT_EQ(gr_points(gr), 1);
    EXPECT_EQ(gr_point_x(gr, 0), 0);
    const Grid want = {"AA33BB", "AA..BB", "AA..BB"};
    EXPECT_EQ(map_grid(gr), want);
}

TEST_F(FontTest, WriteInMapOfAnEmptyStringIsOneTransparentColumn)
{
    for (const int32_t a : {0, 4, 8}) {
        const int32_t code = call("write_in_map", {0, 0, a});
        const uint8_t* gr = g[0].grf[code];
        EXPECT_EQ(gr_width(gr), 1);
        EXPECT_EQ(gr_height(gr), 8);
        EXPECT_EQ(gr_point_x(gr, 0), 0);
        EXPECT_EQ(gr_point_y(gr, 0), a == 0 ? 0 : a == 4 ? 4 : 7);
        for (int r = 0; r < 8; ++r) EXPECT_EQ(gr_pixels(gr)[r], 0);
    }
}

TEST_F(FontTest, WriteInMapErrorsKeepTheFontNumber)
{
    const int32_t s = str(kText, "A");
    EXPECT_EQ(call_ignoring(116, "write_in_map", {5, s, 0}), 5);
    EXPECT_EQ(call_ignoring(116, "write_in_map", {-1, s, 0}), -1);
    EXPECT_EQ(call_ignoring(117, "write_in_map", {0, s, 9}), 0);
    EXPECT_TRUE(ends_run("write_in_map", {0, s, -1}));
    for (int c = kFirstMapCode; c < kFile0Codes; ++c) EXPECT_EQ(g[0].grf[c], nullptr);
    // Wider than a graphic can be: refused as new_map refuses it.
    const int32_t f = load_font({{'W', 255, 1, 0, {}}});
    std::string wide(200, 'W');
    EXPECT_EQ(call_ignoring(153, "write_in_map", {f, str(kText, wide), 0}), 0);
}

// tests/graphics/data/tiny.bdf through qgfx: ascent 5; 'A' 3 x 5 on the
// baseline, 'g' 3 x 4 one row below it, every advance 4, ink colour 1.
TEST_F(FontTest, FntMadeByTheToolFromABdfFont)
{
    std::FILE* in = std::fopen(QORA_TINY_FNT, "rb");
    ASSERT_NE(in, nullptr) << QORA_TINY_FNT;
    Bytes b(65536);
    b.resize(std::fread(b.data(), 1, b.size(), in));
    std::fclose(in);
    const int32_t f = load("load_fnt", "tiny.fnt", b);
    ASSERT_EQ(f, 1);
    EXPECT_EQ(f_i[f].height, 6);
    call("write", {f, 1, 1, 0, str(kText, "Ag A")});
    draw();
    const Grid want = {
        "..................",
        "..#...........#...",
        ".#.#.........#.#..",
        ".###..##.....###..",
        ".#.#.#.#.....#.#..",
        ".#.#..##.....#.#..",
        ".....##...........",
        "..................",
    };
    EXPECT_EQ(screen_grid(0, 0, 18, 8, 1, 255), want);
}

}  // namespace
