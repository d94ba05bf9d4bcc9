// Text objects: where they are drawn (alignment, clipping, visibility),
// what they show (strings and integers read at every frame, absent glyphs),
// the choice of text numbers, the font table and the errors.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/font_fixture.h"
#include "render/frame.h"
#include "run/frame_loop.h"
#include "vm/clock.h"
#include "vm/layout.h"

namespace {

using TextTest = TextFixture;

// A 5 x 7 'A' of colour 65: "AAAA" is 20 x 7, odd height for the halving.
std::vector<GlyphSpec> wide_a() { return {{'A', 5, 7, 0, {}}}; }

TEST_F(TextTest, NineAlignmentsPlaceTheTextAroundItsAnchor)
{
    const int32_t f = load_font(wide_a());
    ASSERT_EQ(f, 1);
    str(kText, "AAAA");
    for (int32_t a = 0; a < 9; ++a) {
        SCOPED_TRACE(a);
        const int32_t t = call("write", {f, 100, 50, a, kText});
        draw();
        const int32_t x = 100 - (a % 3 == 0 ? 0 : a % 3 == 1 ? 10 : 20);
        const int32_t y = 50 - (a / 3 == 0 ? 0 : a / 3 == 1 ? 3 : 7);
        const TextObject& o = texto[t];
        EXPECT_EQ(o.drawn_x, x);
        EXPECT_EQ(o.drawn_y, y);
        EXPECT_EQ(o.drawn_w, 20);
        EXPECT_EQ(o.drawn_h, 7);
        EXPECT_EQ(at(x, y), 65);
        EXPECT_EQ(at(x + 19, y + 6), 65);
        EXPECT_EQ(at(x - 1, y), 0);
        EXPECT_EQ(at(x + 20, y + 6), 0);
        EXPECT_EQ(at(x, y - 1), 0);
        EXPECT_EQ(at(x, y + 7), 0);
        call("delete_text", {t});
    }
}

size_t copia_bytes() { return static_cast<size_t>(vga_an) * static_cast<size_t>(vga_al); }

// Draws the code font's glyphs pixel by pixel where they fall inside the
// screen: what a text must leave on a cleared screen.
std::vector<uint8_t> expected_screen(const std::string& s, int64_t x, int64_t y, int voff_of_v)
{
    std::vector<uint8_t> scr(static_cast<size_t>(vga_an) * static_cast<size_t>(vga_al), 0);
    int64_t pen = x;
    for (const char ch : s) {
        const int64_t top = y + (ch == 'v' ? voff_of_v : 0);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c) {
                const int64_t px = pen + c, py = top + r;
                if (px >= 0 && px < vga_an && py >= 0 && py < vga_al)
                    scr[static_cast<size_t>(py) * static_cast<size_t>(vga_an) + static_cast<size_t>(px)] = static_cast<uint8_t>(ch);
            }
        pen += 2;
    }
    return scr;
}

TEST_F(TextTest, TextsAreClippedToTheScreenEdgesAndIgnoreRegions)
{
    // 'v' reaches 2 rows above the text's top: at the top of the screen it
    // must be cut, not written before the screen's first row.
    std::vector<GlyphSpec> glyphs = code_glyphs();
    for (GlyphSpec& gs : glyphs)
        if (gs.code == 'v') gs.voff = -2;
    const int32_t f = load_font(glyphs);
    struct Case {
        int32_t x, y;
    };
    const Case cases[] = {
        {10, 10},  {-3, 10},  {-8, 10},  {-9, 10},  {-400, 10}, {316, 10},       {319, 10},
        {320, 10}, {10, -2},  {10, -3},  {10, 198}, {10, 199},  {10, 200},       {-1, -1},
        {317, 198}, {10, 1},  {10, 0},   {10, INT32_MIN}, {INT32_MIN, 5}, {INT32_MAX, 5},
    };
    str(kText, "AvBv");
    // A small region for sprites: texts do not care.
    region[0][0] = 50;
    region[0][1] = 60;
    region[0][2] = 50;
    region[0][3] = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const int32_t t = call("write", {f, c.x, c.y, 0, kText});
        draw();
        // A text below the screen or wholly above it (by its height) is not
        // drawn, whatever its glyphs' offsets; off the right edge its
        // rectangle is still recorded.
        const bool recorded = c.y < vga_al && int64_t{c.y} + 3 > 0;
        const std::vector<uint8_t> want =
            recorded ? expected_screen("AvBv", c.x, c.y, -2) : std::vector<uint8_t>(copia_bytes(), 0);
        EXPECT_EQ(std::memcmp(copia, want.data(), want.size()), 0);
        EXPECT_EQ(texto[t].drawn_w != 0, recorded);
        call("delete_text", {t});
    }
}

TEST_F(TextTest, TextInsideARegionIsNotCutByIt)
{
    const int32_t f = load_font(code_glyphs());
    region[0][0] = 50;
    region[0][1] = 52;
    region[0][2] = 50;
    region[0][3] = 51;
    call("write", {f, 49, 49, 0, str(kText, "XYZ")});
    draw();
    EXPECT_EQ(row(49, 49, 6), "XXYYZZ");
    EXPECT_EQ(row(49, 51, 6), "XXYYZZ");
}

TEST_F(TextTest, AbsentGlyphsAdvanceByTheSpaceWidth)
{
    // Average width of the present glyphs (4 and 8) is 6, the space 3.
    const int32_t f = load_font({{'B', 4, 2, 0, {}}, {'C', 8, 2, 0, {}}, {'A', 0, 2, 0, {}}});
    EXPECT_EQ(f_i[f].average_width, 6);
    EXPECT_EQ(f_i[f].space_width, 3);
    const int32_t t = call("write", {f, 0, 0, 0, str(kText, "BAB ")});
    draw();
    EXPECT_EQ(texto[t].drawn_w, 4 + 3 + 4 + 3);
    EXPECT_EQ(row(0, 0, 12), "BBBB...BBBB.");
}

TEST_F(TextTest, IntegerTextsShowTheSignedValueAtEveryFrame)
{
    const int32_t f = load_font(code_glyphs());
    const int32_t t = call("write_int", {f, 0, 0, 0, kInt});
    const struct {
        int32_t v;
        const char* shown;
    } cases[] = {{-45, "-45"}, {0, "0"}, {7, "7"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const auto& c : cases) {
        mem[kInt] = c.v;
        draw();
        std::string want;
        for (const char* p = c.shown; *p; ++p) want += std::string(2, *p);
        EXPECT_EQ(row(0, 1, static_cast<int>(want.size()) + 1), want + ".") << c.v;
        EXPECT_EQ(texto[t].drawn_w, static_cast<int32_t>(2 * std::strlen(c.shown)));
    }
}

TEST_F(TextTest, StringTextFollowsItsVariableAcrossFrames)
{
    const int32_t f = load_font(code_glyphs());
    call("write", {f, 30, 40, 0, str(kText, "AB")});
    mem[layout::restore_type] = 1;
    compose_frame();
    EXPECT_EQ(row(30, 40, 5), "AABB.");
    str(kText, "XYZ");
    compose_frame();
    EXPECT_EQ(row(30, 40, 7), "XXYYZZ.");
    // A one-character value is a character, not a cell.
    call("write", {f, 30, 60, 0, 'Q'});
    compose_frame();
    EXPECT_EQ(row(30, 60, 3), "QQ.");
}

TEST_F(TextTest, ATextOfATemporaryStringShowsNothing)
{
    const int32_t f = load_font(code_glyphs());
    const int32_t tmp = nullstring[0];
    put_string(tmp, "AB");
    call("write", {f, 0, 0, 0, tmp});
    mem[layout::restore_type] = 1;
    compose_frame();
    EXPECT_EQ(row(0, 0, 2), "..");
}

TEST_F(TextTest, PartialRestoreErasesTheRectangleOfADeletedText)
{
    const int32_t f = load_font(code_glyphs());
    const int32_t t = call("write", {f, 30, 40, 0, str(kText, "AB")});
    mem[layout::restore_type] = 0;
    mem[layout::dump_type] = 0;
    std::memset(copia2, 0, static_cast<size_t>(vga_an) * static_cast<size_t>(vga_al));
    frame_end();
    EXPECT_EQ(row(30, 40, 4), "AABB");
    call("delete_text", {t});
    frame_end();
    EXPECT_EQ(row(30, 40, 4), "....");
}

TEST_F(TextTest, TakeoverRuleAndTableLimit)
{
    const int32_t f = load_font(code_glyphs());
    const int32_t s = str(kText, "A");
    // Text 1 is never taken over by position: a new number.
    EXPECT_EQ(call("write", {f, 5, 5, 0, s}), 1);
    EXPECT_EQ(call("write", {f, 5, 5, 0, s}), 2);
    // At the place and alignment of text 2: text 2 again, with the new kind.
    EXPECT_EQ(call("write_int", {f, 5, 5, 0, kInt}), 2);
    EXPECT_EQ(texto[2].kind, 1);
    // Another alignment is another place.
    EXPECT_EQ(call("write", {f, 5, 5, 1, s}), 3);
    for (int32_t i = 4; i <= 255; ++i) ASSERT_EQ(call("write", {f, i, 100, 0, s}), i);
    EXPECT_EQ(call_ignoring(118, "write", {f, 1000, 1000, 0, s}), 0);
    EXPECT_EQ(texto[255].x, 255);
    EXPECT_TRUE(ends_run("write_int", {f, 1000, 1000, 0, kInt}));
    // A freed object keeps its place: the next text there, or a free one.
    EXPECT_EQ(call("delete_text", {100}), 100);
    EXPECT_EQ(call("write", {f, 77, 77, 0, s}), 100);
    EXPECT_EQ(call("delete_text", {0}), 0);
    for (int32_t i = 1; i <= 255; ++i) EXPECT_EQ(texto[i].font, nullptr);
    // A freed object at the same place is taken before an earlier free one.
    EXPECT_EQ(call("write", {f, 0, 0, 0, s}), 1);
    EXPECT_EQ(call("write", {f, 200, 100, 0, s}), 2);
}

TEST_F(TextTest, ErrorsAndTheirResults)
{
    const int32_t f = load_font(code_glyphs());
    const int32_t s = str(kText, "A");
    // A font that is not loaded: the system font instead.
    for (const int32_t bad : {99, -1, 32, 5}) {
        const int32_t t = call_ignoring(116, "write", {bad, 0, 0, 0, s});
        EXPECT_EQ(texto[t].font, fonts[0]) << bad;
        EXPECT_TRUE(ends_run("write", {bad, 1, 1, 0, s}));
    }
    for (const int32_t bad : {9, -1, 100}) {
        const int32_t t = call_ignoring(117, "write", {f, 10, 10, bad, s});
        EXPECT_EQ(texto[t].alignment, 0) << bad;
    }
    for (const int32_t bad : {256, -1, 1000}) EXPECT_EQ(call_ignoring(119, "delete_text", {bad}), bad);
    for (const int32_t bad : {0, 256, -5}) EXPECT_EQ(call_ignoring(119, "move_text", {bad, 1, 2}), bad);
    EXPECT_TRUE(ends_run("delete_text", {256}));
    EXPECT_TRUE(ends_run("move_text", {0, 1, 1}));
    // move_text moves a free object too; drawing it needs a write.
    EXPECT_EQ(call("move_text", {200, 7, 8}), 200);
    EXPECT_EQ(texto[200].x, 7);
    EXPECT_EQ(texto[200].y, 8);
}

TEST_F(TextTest, LoadFntErrors)
{
    EXPECT_EQ(call_ignoring(114, "load_fnt", {str(kName, "missing.fnt")}), 0);
    Bytes not_font = fnt_bytes(code_glyphs());
    not_font[2] = 'x';
    write_file("bad.fnt", not_font);
    const int32_t name = str(kName, "bad.fnt");
    EXPECT_EQ(call_ignoring(115, "load_fnt", {name}), name);
    // Too short for its glyph table.
    Bytes short_font = fnt_bytes({});
    short_font.resize(5000);
    write_file("short.fnt", short_font);
    EXPECT_EQ(call_ignoring(115, "load_fnt", {str(kName, "short.fnt")}), kName);
    for (int n = 1; n < kFonts; ++n) EXPECT_EQ(fonts[n], nullptr);
    write_file("good.fnt", fnt_bytes(code_glyphs()));
    for (int n = 1; n < kFonts; ++n) ASSERT_EQ(call("load_fnt", {str(kName, "good.fnt")}), n);
    EXPECT_EQ(call_ignoring(113, "load_fnt", {str(kName, "good.fnt")}), 0);
    EXPECT_STREQ(f_i[31].name, "good.fnt");
    EXPECT_EQ(f_i[31].file_size, static_cast<int32_t>(fnt_bytes(code_glyphs()).size()));
    EXPECT_EQ(f_i[31].own_checksum, palette_checksum(test_palette().data()));
}

TEST_F(TextTest, UnloadedFontStopsItsTextsEvenWhenItsNumberIsReused)
{
    const int32_t f = load_font(code_glyphs());
    const int32_t t = call("write", {f, 0, 0, 0, str(kText, "AB")});
    EXPECT_EQ(call("unload_fnt", {f}), f);
    EXPECT_EQ(fonts[f], nullptr);
    draw();
    EXPECT_EQ(texto[t].drawn_w, 0);
    // The next load gets the same number (and maybe the same block).
    EXPECT_EQ(load_font(code_glyphs(), "u.fnt"), f);
    draw();
    EXPECT_EQ(texto[t].drawn_w, 0);
    EXPECT_EQ(row(0, 0, 2), "..");
    // A new text with the new load is drawn.
    call("write", {f, 0, 10, 0, kText});
    draw();
    EXPECT_EQ(row(0, 10, 4), "AABB");
}

TEST_F(TextTest, SystemFontCannotBeUnloaded)
{
    uint8_t* sys = fonts[0];
    for (const int32_t n : {0, -1, 32, 7}) EXPECT_EQ(call("unload_fnt", {n}), n);
    EXPECT_EQ(fonts[0], sys);
    const int32_t t = call("write", {0, 0, 0, 0, str(kText, "ABC")});
    draw();
    EXPECT_EQ(texto[t].drawn_w, 18);
    EXPECT_EQ(texto[t].drawn_h, 8);
}

// Hostile glyph records: each bad glyph is absent (drawn as a space), the
// good ones still draw, and nothing is read outside the file.
TEST_F(TextTest, GlyphsOutsideTheFileAreAbsent)
{
    const Bytes base = fnt_bytes({{'A', 2, 2, 0, {}}});
    const int32_t size = static_cast<int32_t>(base.size());
    // The bad glyph's width still counts in the average width (A is 2
    // wide), so the space it is drawn as is half of that average.
    struct Case {
        const char* what;
        int32_t w, h, offset;
        int32_t space;
    } cases[] = {
        {"pixels past the end", 2, 2, size - 3, 1},
        {"offset negative", 2, 2, -4, 1},
        {"offset huge", 2, 2, INT32_MAX, 1},
        {"height huge", 2, INT32_MAX, 5452, 1},
        {"height negative", 2, -1, 5452, 1},
        {"width 256", 256, 1, 5452, 64},
        {"width negative", -2, 2, 5452, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        Bytes b = base;
        put32le(b, 1356 + 16 * 'B', c.w);
        put32le(b, 1356 + 16 * 'B', c.w);
        put32le(b, 1356 + 16 * 'B' + 4, c.h);
        put32le(b, 1356 + 16 * 'B' + 12, c.offset);
        write_file("h.fnt", b);
        const int32_t f = call("load_fnt", {str(kName, "h.fnt")});
        ASSERT_EQ(f, 1);
        EXPECT_EQ(font_glyphs[f]['B'].w, 0);
        const int32_t t = call("write", {f, 0, 0, 0, str(kText, "BA")});
        draw();
        EXPECT_EQ(f_i[f].space_width, c.space);
        EXPECT_EQ(texto[t].drawn_w, c.space + 2);
        EXPECT_EQ(row(0, 0, c.space + 3), std::string(static_cast<size_t>(c.space), '.') + "AA.");
    }
}

// The font information counts every glyph record, whether or not the glyph
// is safe to draw: the height over the glyphs with rows (any width), the
// average over the widths that are not 0 (any size).
TEST_F(TextTest, MetricsCountGlyphsThatAreNotDrawn)
{
    struct Case {
        const char* what;
        std::vector<GlyphSpec> glyphs;
        int32_t average, height;
    } cases[] = {
        {"tallest glyph has width 0", {{'a', 2, 3, 0, {}}, {'b', 0, 9, 1, {}}}, 2, 10},
        {"width above 255", {{'a', 300, 1, 0, {}}, {'b', 4, 2, 0, {}}}, 152, 2},
        {"pixels outside the file", {{'a', 6, 20, 0, {}, INT32_MAX}, {'b', 2, 2, 0, {}}}, 4, 20},
        {"negative width", {{'a', -4, 1, 0, {}}, {'b', 8, 1, 0, {}}}, 2, 1},
        {"only widths of 0", {{'a', 0, 5, -1, {}}}, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        const int32_t f = load_font(c.glyphs);
        ASSERT_EQ(f, 1);
        EXPECT_EQ(f_i[f].average_width, c.average);
        EXPECT_EQ(f_i[f].space_width, c.average / 2);
        EXPECT_EQ(f_i[f].height, c.height);
        // Only 'b' of 1..255 pixels inside the file is drawable.
        for (const GlyphSpec& g : c.glyphs) {
            const bool drawable = g.w >= 1 && g.w <= 255 && g.offset == INT32_MIN;
            EXPECT_EQ(font_glyphs[f][g.code].w, drawable ? g.w : 0) << static_cast<char>(g.code);
        }
    }
}

TEST_F(TextTest, FontHeightCountsTheVerticalOffsets)
{
    const int32_t f = load_font({{'a', 2, 3, 4, {}}, {'b', 2, 9, -2, {}}, {'c', 5, 0, 100, {}}});
    EXPECT_EQ(f_i[f].height, 7);   // 3 + 4; a glyph of no rows is not counted
    EXPECT_EQ(f_i[f].average_width, 3);
}

TEST_F(TextTest, DemoTextBlinksWithTheClock)
{
    texto[kDemoText].font = fonts[0];
    texto[kDemoText].x = vga_an / 2;
    texto[kDemoText].y = vga_al / 2;
    texto[kDemoText].alignment = 4;
    reloj = 0;
    draw();
    pinta_textos(kDemoText);
    EXPECT_GT(texto[kDemoText].drawn_w, 0);
    EXPECT_EQ(texto[kDemoText].drawn_y, vga_al / 2 - 4);
    reloj = 64;
    pinta_textos(kDemoText);
    EXPECT_EQ(texto[kDemoText].drawn_w, 0);
    // pinta_textos (0) leaves the demo text alone.
    reloj = 0;
    draw();
    EXPECT_EQ(texto[kDemoText].drawn_w, 0);
}

TEST_F(TextTest, TextsOfFontsAreAdaptedOnceToAForcedPalette)
{
    // The font's colour 65 is brought to the game palette's nearest colour
    // at its first use after the palette changed, and read back from its
    // file when the palette changes again.
    const int32_t f = load_font(code_glyphs());
    adaptar_paleta = 1;
    const Bytes own = test_palette();
    find_color(own[3 * 'A'], own[3 * 'A' + 1], own[3 * 'A' + 2]);
    const uint8_t in_game = find_col;
    call("write", {f, 0, 0, 0, str(kText, "A")});
    draw();
    EXPECT_EQ(at(0, 0), in_game);
    EXPECT_EQ(f_i[f].checksum, palcrc);
    // Another game palette: the font is read again and adapted to it.
    std::memcpy(paleta, test_palette(9).data(), 768);
    nueva_paleta();
    find_color(own[3 * 'A'], own[3 * 'A' + 1], own[3 * 'A' + 2]);
    const uint8_t in_new = find_col;
    draw();
    EXPECT_EQ(at(0, 0), in_new);
    EXPECT_EQ(f_i[f].checksum, palcrc);
}

}  // namespace
