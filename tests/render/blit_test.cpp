// The blitting and pixel built-ins: their results, their effects on the
// background and on graphics, and their error numbers, as tables. The
// pictures they draw are in pictures_test.cpp; here the exact values.
//
// Graphics (file 0): 1000 is a 4 x 3 MAP with the pixels 1..12 row by row
// (0 at (2, 1), so it has a transparent hole), centre (1, 1) and a second
// control point (-3, 7); 1001 is an 8 x 6 graphic of colour 0 made by
// new_map. Files 1..63 have no graphics; code 1999 of file 0 is free.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/graphics_fixture.h"
#include "render/frame.h"
#include "render/sprite.h"
#include "video/screen.h"
#include "vm/layout.h"

namespace {

class Blit : public GraphicsFixture {
public:
    static constexpr int32_t kSprite = 1000, kCanvas = 1001;
    static constexpr int32_t kCellX = kData, kCellY = kData + 1;

    void SetUp() override
    {
        GraphicsFixture::SetUp();
        vga_an = 320;
        vga_al = 200;
        alloc_screen_buffers();
        init_regions();
        const Bytes pix = {1, 2, 3, 4, 5, 6, 0, 8, 9, 10, 11, 12};
        ASSERT_EQ(load("load_map/pcx", "s.map", map_bytes(test_palette(), 4, 3, pix, {{1, 1}, {-3, 7}})), kSprite);
        ASSERT_EQ(call("new_map", {8, 6, 0, 0, 0}), kCanvas);
    }
    static uint8_t bg(int32_t x, int32_t y) { return copia2[y * vga_an + x]; }
    static uint8_t px(int32_t code, int32_t x, int32_t y)
    {
        const uint8_t* gr = g[0].grf[code];
        return gr_pixels(gr)[y * gr_width(gr) + x];
    }
    // A process of the main kind drawing the sprite, for out_region and
    // get_real_point.
    int32_t sprite_process(int32_t x, int32_t y)
    {
        const int32_t p = add_process(x, y);
        mem[p + layout::graphic] = kSprite;
        mem[p + layout::size] = 100;
        return p;
    }
};

struct ErrorCase {
    const char* builtin;
    std::vector<int32_t> params;
    int error;
    int32_t result;   // with the error suppressed
};

}  // namespace

// Every graphic built-in checks the file (109), the code against the file's
// limit (110), the file's graphic array (111) and the graphic (121), in this
// order, and ends there: the result is the one its table gives.
TEST_F(Blit, GraphicErrorsInOrder)
{
    const ErrorCase cases[] = {
        {"xput", {64, kSprite, 0, 0, 0, 100, 0, 0}, 109, 64},
        {"xput", {-1, kSprite, 0, 0, 0, 100, 0, 0}, 109, -1},
        {"xput", {0, 2000, 0, 0, 0, 100, 0, 0}, 110, 0},
        {"xput", {0, 0, 0, 0, 0, 100, 0, 0}, 110, 0},
        {"xput", {1, 1000, 0, 0, 0, 100, 0, 0}, 110, 1},   // files above 0 have codes 1..999
        {"xput", {1, 5, 0, 0, 0, 100, 0, 0}, 111, 1},
        {"xput", {0, 1999, 0, 0, 0, 100, 0, 0}, 121, 0},
        {"put", {64, kSprite, 0, 0}, 109, 64},
        {"put", {0, 2000, 0, 0}, 110, 0},
        {"put", {3, 5, 0, 0}, 111, 3},
        {"put", {0, 1999, 0, 0}, 121, 0},
        {"put_screen", {64, kSprite}, 109, 64},
        {"put_screen", {0, -5}, 110, 0},
        {"put_screen", {2, 5}, 111, 2},
        {"put_screen", {0, 1999}, 121, 0},
        {"map_xput", {64, kCanvas, kSprite, 0, 0, 0, 100, 0}, 109, 64},
        {"map_xput", {0, 2000, kSprite, 0, 0, 0, 100, 0}, 110, 0},
        {"map_xput", {0, kCanvas, 2000, 0, 0, 0, 100, 0}, 110, 0},
        {"map_xput", {4, 5, 6, 0, 0, 0, 100, 0}, 111, 4},
        {"map_xput", {0, 1999, kSprite, 0, 0, 0, 100, 0}, 121, 0},
        {"map_xput", {0, kCanvas, 1999, 0, 0, 0, 100, 0}, 121, 0},
        {"map_put", {64, kCanvas, kSprite, 0, 0}, 109, 64},
        {"map_put", {0, kCanvas, 0, 0, 0}, 110, 0},
        {"map_put", {0, 1999, kSprite, 0, 0}, 121, 0},
        {"map_put", {0, kCanvas, 1999, 0, 0}, 121, 0},
        {"map_put_pixel", {64, kSprite, 0, 0, 1}, 109, 64},
        {"map_put_pixel", {0, 2000, 0, 0, 1}, 110, 0},
        {"map_put_pixel", {5, 1, 0, 0, 1}, 111, 5},
        {"map_put_pixel", {0, 1999, 0, 0, 1}, 121, 0},
        {"map_get_pixel", {64, kSprite, 0, 0}, 109, 64},
        {"map_get_pixel", {7, 1000, 0, 0}, 110, 7},
        {"map_get_pixel", {7, 999, 0, 0}, 111, 7},
        {"map_get_pixel", {0, 1999, 0, 0}, 121, 0},
        {"get_point", {64, kSprite, 0, kCellX, kCellY}, 109, 0},
        {"get_point", {0, 2000, 0, kCellX, kCellY}, 110, 0},
        {"get_point", {9, 1, 0, kCellX, kCellY}, 111, 0},
        {"get_point", {0, 1999, 0, kCellX, kCellY}, 121, 0},
        // map_block_copy compares both codes with the limit before looking
        // at the graphic array or either graphic.
        {"map_block_copy", {64, kCanvas, 0, 0, kSprite, 0, 0, 4, 3}, 109, 64},
        {"map_block_copy", {0, 1999, 0, 0, 2000, 0, 0, 4, 3}, 110, 0},
        {"map_block_copy", {0, 0, 0, 0, kSprite, 0, 0, 4, 3}, 110, 0},
        {"map_block_copy", {6, 5, 0, 0, 5, 0, 0, 4, 3}, 111, 6},
        {"map_block_copy", {0, kCanvas, 0, 0, 1999, 0, 0, 4, 3}, 121, 0},
        {"map_block_copy", {0, 1999, 0, 0, kSprite, 0, 0, 4, 3}, 121, 0},
        // screen_copy checks the region number first.
        {"screen_copy", {32, 64, kCanvas, 0, 0, 8, 6}, 108, 32},
        {"screen_copy", {-1, 0, kCanvas, 0, 0, 8, 6}, 108, -1},
        {"screen_copy", {3, 64, kCanvas, 0, 0, 8, 6}, 109, 3},
        {"screen_copy", {3, 0, 2000, 0, 0, 8, 6}, 110, 3},
        {"screen_copy", {3, 8, 5, 0, 0, 8, 6}, 111, 3},
        {"screen_copy", {3, 0, 1999, 0, 0, 8, 6}, 121, 3},
    };
    const std::vector<uint8_t> background(copia2, copia2 + 320 * 200);
    const std::vector<uint8_t> canvas(gr_pixels(g[0].grf[kCanvas]), gr_pixels(g[0].grf[kCanvas]) + 48);
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.builtin + std::string(" error ") + std::to_string(c.error));
        std::string out;
        sp = 0;
        const int code = builtin_code(c.builtin);
        for (const int32_t v : c.params) pila[++sp] = v;
        testing::internal::CaptureStdout();
        bool ended = false;
        try {
            v_function = code;
            builtin_handler(code)();
        } catch (const RunExit&) {
            ended = true;
        }
        out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ended);
        EXPECT_NE(out.find("Error " + std::to_string(c.error) + " ("), std::string::npos) << out;
        omitidos[0] = c.error;
        nomitidos = 1;
        sp = 0;
        for (const int32_t v : c.params) pila[++sp] = v;
        builtin_handler(code)();
        nomitidos = 0;
        EXPECT_EQ(sp, 1);
        EXPECT_EQ(pila[1], c.result);
    }
    // Nothing was drawn or written by any of them.
    EXPECT_EQ(std::vector<uint8_t>(copia2, copia2 + 320 * 200), background);
    EXPECT_EQ(std::vector<uint8_t>(gr_pixels(g[0].grf[kCanvas]), gr_pixels(g[0].grf[kCanvas]) + 48), canvas);
}

TEST_F(Blit, DefineRegion)
{
    struct Case {
        std::vector<int32_t> params;   // region, x, y, width, height
        int error;                     // 0: none
        int32_t result;
        int32_t region_after[4];       // of the region named (left, right, top, bottom)
    };
    const Case cases[] = {
        {{1, -10, -10, 50, 50}, 0, 1, {0, 40, 0, 40}},
        {{2, 300, 190, 50, 50}, 0, 1, {300, 320, 190, 200}},   // cut at the screen's right and bottom
        {{31, 5, 6, 0, 0}, 0, 1, {5, 5, 6, 6}},                // empty, accepted
        {{3, 320, 0, 0, 10}, 0, 1, {320, 320, 0, 10}},
        {{1, 400, 0, 10, 10}, 120, 1, {0, 40, 0, 40}},         // left as it was
        {{1, -60, 0, 50, 10}, 120, 1, {0, 40, 0, 40}},
        {{32, 0, 0, 10, 10}, 108, 0, {}},
        {{-1, 0, 0, 10, 10}, 108, 0, {}},
        {{40, 400, 0, 10, 10}, 120, 40, {}},                   // the size is checked first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.params));
        const std::initializer_list<int32_t> args = {c.params[0], c.params[1], c.params[2], c.params[3], c.params[4]};
        if (c.error) {
            expect_error(c.error, "define_region", args);
            EXPECT_EQ(call_ignoring(c.error, "define_region", args), c.result);
        } else {
            EXPECT_EQ(call("define_region", args), c.result);
        }
        const int32_t n = c.params[0];
        if (n >= 0 && n < kRegions && (c.error == 0 || c.error == 120)) {
            EXPECT_EQ(std::vector<int32_t>(region[n], region[n] + 4),
                      std::vector<int32_t>(c.region_after, c.region_after + 4));
        }
    }
}

TEST_F(Blit, ScreenPixels)
{
    struct Case {
        int32_t x, y, colour;
        int32_t read_back;   // get_pixel (x, y) afterwards
    };
    const Case cases[] = {
        {0, 0, 7, 7},      {319, 199, 9, 9}, {10, 20, 257, 1},   // the low 8 bits
        {-1, 0, 5, 0},     {320, 5, 5, 0},   {5, 200, 5, 0},     {5, -1, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const uint8_t before = copia2[0];
        EXPECT_EQ(call("put_pixel", {c.x, c.y, c.colour}), c.x);
        EXPECT_EQ(call("get_pixel", {c.x, c.y}), c.read_back);
        if (c.read_back == 0) {
            EXPECT_EQ(copia2[0], before);
        }
    }
    // Outside writes changed nothing anywhere: only the three pixels are set.
    int set = 0;
    for (int k = 0; k < 320 * 200; ++k) set += copia2[k] != 0;
    EXPECT_EQ(set, 3);
    EXPECT_EQ(copia[10 * 320 + 20], 0);   // the back buffer is not touched
    EXPECT_EQ(call("clear_screen", {}), 0);
    for (int k = 0; k < 320 * 200; ++k) ASSERT_EQ(copia2[k], 0) << k;
}

TEST_F(Blit, GraphicPixels)
{
    struct Case {
        int32_t x, y, colour;
        int32_t read_back;
    };
    const Case cases[] = {
        {0, 0, 200, 200}, {3, 2, 511, 255}, {2, 1, 0, 0},
        {4, 0, 9, 0},     {0, 3, 9, 0},     {-1, 1, 9, 0}, {1, -1, 9, 0},
    };
    const Bytes before = pixels_of(0, kSprite);
    Bytes expected = before;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(call("map_put_pixel", {0, kSprite, c.x, c.y, c.colour}), 0);
        EXPECT_EQ(call("map_get_pixel", {0, kSprite, c.x, c.y}), c.read_back);
        if (c.x >= 0 && c.x < 4 && c.y >= 0 && c.y < 3) expected[static_cast<size_t>(c.y * 4 + c.x)] = static_cast<uint8_t>(c.colour);
    }
    EXPECT_EQ(pixels_of(0, kSprite), expected);
    EXPECT_EQ(call("map_get_pixel", {0, kSprite, 1, 2}), 10);
}

TEST_F(Blit, GetPointAndRealPoint)
{
    // get_point: the point's signed 16-bit values; a point number outside
    // the graphic's points writes nothing and is no error.
    struct PointCase {
        int32_t point;
        int32_t x, y;   // cells afterwards (preset to 55)
    };
    const PointCase points[] = {{0, 1, 1}, {1, -3, 7}, {2, 55, 55}, {5, 55, 55}, {-1, 55, 55}};
    for (const PointCase& c : points) {
        SCOPED_TRACE(c.point);
        mem[kCellX] = mem[kCellY] = 55;
        EXPECT_EQ(call("get_point", {0, kSprite, c.point, kCellX, kCellY}), 0);
        EXPECT_EQ(mem[kCellX], c.x);
        EXPECT_EQ(mem[kCellY], c.y);
    }

    // get_real_point for the running process (the sprite at (100, 50),
    // centre (1, 1)); point 1 lies at (-4, +6) from the centre. For the
    // turns, a 6 x 3 graphic with centre (1, 1) and point 1 at (4, 1), that
    // is (+3, 0): a quarter turn puts it 3 pixels straight above the centre.
    const int32_t three =
        load("load_map/pcx", "t.map", map_bytes(test_palette(), 6, 3, Bytes(18, 1), {{1, 1}, {4, 1}}));
    ASSERT_GT(three, 0);
    struct RealCase {
        const char* name;
        int32_t code, point, angle, size, flags, resolution, x, y;
        int32_t rx, ry;
    };
    const RealCase cases[] = {
        {"the centre", kSprite, 0, 0, 100, 0, 0, 100, 50, 100, 50},
        {"the centre, turned", kSprite, 0, 45000, 300, 3, 0, 100, 50, 100, 50},
        {"plain", kSprite, 1, 0, 100, 0, 0, 100, 50, 96, 56},
        {"mirrored both ways", kSprite, 1, 0, 100, 3, 0, 100, 50, 104, 44},
        {"scaled 150", kSprite, 1, 0, 150, 0, 0, 100, 50, 94, 59},
        {"scaled 50, mirrored", kSprite, 1, 0, 50, 1, 0, 100, 50, 102, 53},
        {"resolution 10", kSprite, 1, 0, 100, 0, 10, 1005, 507, 960, 560},
        {"a quarter turn", three, 1, 90000, 100, 0, 0, 100, 50, 100, 47},
        {"a quarter turn, 200 %", three, 1, 90000, 200, 0, 0, 100, 50, 100, 44},
        {"half a turn", three, 1, 180000, 100, 0, 0, 100, 50, 97, 50},
        {"a quarter turn back, mirrored vertically", three, 1, -90000, 100, 2, 0, 100, 50, 100, 47},
        {"30 degrees", three, 1, 30000, 100, 0, 0, 100, 50, 102, 48},   // (2.598, -1.5) truncated
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t* b = mem + id;
        b[layout::file] = 0;
        b[layout::graphic] = c.code;
        b[layout::angle] = c.angle;
        b[layout::size] = c.size;
        b[layout::flags] = c.flags;
        b[layout::resolution] = c.resolution;
        b[layout::x] = c.x;
        b[layout::y] = c.y;
        mem[kCellX] = mem[kCellY] = 55;
        EXPECT_EQ(call("get_real_point", {c.point, kCellX, kCellY}), c.point);
        EXPECT_EQ(mem[kCellX], c.rx);
        EXPECT_EQ(mem[kCellY], c.ry);
    }
}

// screen_copy reads the back buffer (what the last frame showed), scaled in
// 8.8 steps into the destination rectangle, colour 0 included.
TEST_F(Blit, ScreenCopy)
{
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 320; ++x) copia[y * 320 + x] = static_cast<uint8_t>((x + 7 * y) % 251);
    const auto screen = [](int32_t x, int32_t y) { return static_cast<uint8_t>((x + 7 * y) % 251); };

    // Halving the whole screen: every second pixel of every second row.
    const int32_t half = call("new_map", {160, 100, 0, 0, 9});
    EXPECT_EQ(call("screen_copy", {0, 0, half, 0, 0, 160, 100}), 0);
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 160; ++x) ASSERT_EQ(px(half, x, y), screen(2 * x, 2 * y)) << x << ", " << y;

    struct Case {
        const char* name;
        std::vector<int32_t> region;   // define_region first, when not empty
        int32_t n, x, y, w, h;
        // Expected canvas (8 x 6, preset to 99): -1 keeps 99, else the
        // screen pixel (sx, sy) = (value % 1000, value / 1000).
        std::vector<int32_t> pixels;
    };
    const auto at = [](int32_t sx, int32_t sy) { return sy * 1000 + sx; };
    const int32_t k = -1;
    const Case cases[] = {
        {"a region copied 1:1 at an offset", {1, 10, 20, 3, 2}, 1, 4, 3, 3, 2,
         {k, k, k, k, k, k, k, k, /**/ k, k, k, k, k, k, k, k, /**/ k, k, k, k, k, k, k, k,
          k, k, k, k, at(10, 20), at(11, 20), at(12, 20), k, /**/ k, k, k, k, at(10, 21), at(11, 21), at(12, 21), k,
          k, k, k, k, k, k, k, k}},
        {"a region doubled", {1, 10, 20, 2, 1}, 1, 0, 0, 4, 2,
         {at(10, 20), at(10, 20), at(11, 20), at(11, 20), k, k, k, k,
          at(10, 20), at(10, 20), at(11, 20), at(11, 20), k, k, k, k,
          k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k}},
        {"cut at the graphic's right and bottom edges: the region fills what remains", {1, 0, 0, 16, 12}, 1, 6, 4, 4,
         4,
         {k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k,
          k, k, k, k, k, k, at(0, 0), at(8, 0), /**/ k, k, k, k, k, k, at(0, 6), at(8, 6)}},
        {"a negative position starts at 0", {1, 30, 40, 2, 2}, 1, -3, -2, 2, 2,
         {at(30, 40), at(31, 40), k, k, k, k, k, k, at(30, 41), at(31, 41), k, k, k, k, k, k,
          k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k}},
        {"an empty region copies nothing", {1, 10, 10, 0, 5}, 1, 0, 0, 8, 6, std::vector<int32_t>(48, k)},
        {"width 0 copies nothing", {}, 0, 0, 0, 0, 6, std::vector<int32_t>(48, k)},
        {"a destination past the graphic copies nothing", {}, 0, 8, 0, 4, 4, std::vector<int32_t>(48, k)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init_regions();
        if (!c.region.empty()) call("define_region", {c.region[0], c.region[1], c.region[2], c.region[3], c.region[4]});
        std::memset(gr_pixels(g[0].grf[kCanvas]), 99, 48);
        EXPECT_EQ(call("screen_copy", {c.n, 0, kCanvas, c.x, c.y, c.w, c.h}), c.n);
        for (int32_t i = 0; i < 48; ++i) {
            const int32_t v = c.pixels[static_cast<size_t>(i)];
            const uint8_t want = v < 0 ? 99 : screen(v % 1000, v / 1000);
            EXPECT_EQ(px(kCanvas, i % 8, i / 8), want) << "pixel " << i % 8 << ", " << i / 8;
        }
    }
}

// map_block_copy: the block w x h at (sx, sy) of the source to (tx, ty) of
// the target, colour 0 skipped, cut to the target.
TEST_F(Blit, MapBlockCopy)
{
    struct Case {
        const char* name;
        int32_t tx, ty, sx, sy, w, h;
        std::vector<const char*> canvas;   // 8 x 6 afterwards (digits, 'a'..'d' 10..13; preset to 13)
    };
    // The sprite:  1 2 3 4 / 5 6 . 8 / 9 a b c
    const Case cases[] = {
        {"the whole sprite", 1, 1, 0, 0, 4, 3,
         {"dddddddd", "d1234ddd", "d56d8ddd", "d9abcddd", "dddddddd", "dddddddd"}},
        {"a block of it; the hole keeps the target", 2, 0, 1, 1, 3, 2,
         {"dd6d8ddd", "ddabcddd", "dddddddd", "dddddddd", "dddddddd", "dddddddd"}},
        {"cut at the target's right and bottom edges", 6, 4, 0, 0, 4, 3,
         {"dddddddd", "dddddddd", "dddddddd", "dddddddd", "dddddd12", "dddddd56"}},
        {"cut at the target's left and top edges", -2, -1, 0, 0, 4, 3,
         {"d8dddddd", "bcdddddd", "dddddddd", "dddddddd", "dddddddd", "dddddddd"}},
        {"a block larger than the source is the source", 0, 0, 2, 1, 8, 6,
         {"d8dddddd", "bcdddddd", "dddddddd", "dddddddd", "dddddddd", "dddddddd"}},
        {"width 0 draws nothing", 1, 1, 0, 0, 0, 3,
         {"dddddddd", "dddddddd", "dddddddd", "dddddddd", "dddddddd", "dddddddd"}},
        {"height -1 draws nothing", 1, 1, 0, 0, 4, -1,
         {"dddddddd", "dddddddd", "dddddddd", "dddddddd", "dddddddd", "dddddddd"}},
        {"wholly outside the target", 8, 0, 0, 0, 4, 3,
         {"dddddddd", "dddddddd", "dddddddd", "dddddddd", "dddddddd", "dddddddd"}},
    };
    const auto value = [](char ch) { return ch >= 'a' ? 10 + (ch - 'a') : ch == '.' ? 0 : ch - '0'; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(gr_pixels(g[0].grf[kCanvas]), 13, 48);
        EXPECT_EQ(call("map_block_copy", {0, kCanvas, c.tx, c.ty, kSprite, c.sx, c.sy, c.w, c.h}), 0);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                const char* row = c.canvas[static_cast<size_t>(y)];
                const int want = value(row[x]);
                EXPECT_EQ(px(kCanvas, x, y), want) << x << ", " << y;
            }
    }
}

// out_region: 1 when the process's graphic lies wholly outside the region
// (a box that only touches it is outside), 0 when they overlap. Region 1 is
// {100, 120, 100, 110}; the sprite's box is (x - 1 .. x + 2, y - 1 .. y + 1).
TEST_F(Blit, OutRegion)
{
    ASSERT_EQ(call("define_region", {1, 100, 100, 20, 10}), 1);
    const int32_t table = kData + 10;
    mem[table] = 2;
    mem[table + 1] = kSprite;
    mem[table + 2] = -kSprite;
    struct Case {
        const char* name;
        int32_t x, y, flags, size, angle, coords, file, code, dir_table, region;
        int error;
        int32_t result;
    };
    const Case cases[] = {
        {"inside", 110, 105, 0, 100, 0, 0, 0, kSprite, 0, 1, 0, 0},
        {"touching the left edge", 97, 105, 0, 100, 0, 0, 0, kSprite, 0, 1, 0, 1},
        {"one column over the left edge", 98, 105, 0, 100, 0, 0, 0, kSprite, 0, 1, 0, 0},
        {"touching the right edge", 121, 105, 0, 100, 0, 0, 0, kSprite, 0, 1, 0, 1},
        {"one column over the right edge", 120, 105, 0, 100, 0, 0, 0, kSprite, 0, 1, 0, 0},
        {"touching the bottom edge", 110, 111, 0, 100, 0, 0, 0, kSprite, 0, 1, 0, 1},
        {"one row over the top edge", 110, 99, 0, 100, 0, 0, 0, kSprite, 0, 1, 0, 0},
        {"mirrored, the box moves left", 98, 105, 1, 100, 0, 0, 0, kSprite, 0, 1, 0, 1},
        {"scaled 200: touching", 94, 105, 0, 200, 0, 0, 0, kSprite, 0, 1, 0, 1},
        {"scaled 200: overlapping", 95, 105, 0, 200, 0, 0, 0, kSprite, 0, 1, 0, 0},
        {"a quarter turn: the turned box touches", 98, 105, 0, 100, 90000, 0, 0, kSprite, 0, 1, 0, 1},
        {"a quarter turn: overlapping", 99, 105, 0, 100, 90000, 0, 0, kSprite, 0, 1, 0, 0},
        // 270000 of two directions wraps to entry 1, the plain sprite; its
        // box unturned overlaps, turned it would only touch.
        {"a direction table: the box is not turned", 98, 105, 0, 100, 270000, 0, 0, 0, table, 1, 0, 0},
        {"a mode-7 process", 110, 105, 0, 100, 0, 2, 0, kSprite, 0, 1, 137, 1},
        {"region 32", 110, 105, 0, 100, 0, 0, 0, kSprite, 0, 32, 108, 1},
        {"file 64", 110, 105, 0, 100, 0, 0, 64, kSprite, 0, 1, 109, 1},
        {"code 0", 110, 105, 0, 100, 0, 0, 0, 0, 0, 1, 110, 1},
        {"a file without graphics", 110, 105, 0, 100, 0, 0, 3, 5, 0, 1, 111, 1},
        {"a missing graphic", 110, 105, 0, 100, 0, 0, 0, 1999, 0, 1, 121, 1},
    };
    const int32_t proc = sprite_process(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t* b = mem + proc;
        b[layout::x] = c.x;
        b[layout::y] = c.y;
        b[layout::flags] = c.flags;
        b[layout::size] = c.size;
        b[layout::angle] = c.angle;
        b[layout::coord_type] = c.coords;
        b[layout::file] = c.file;
        b[layout::graphic] = c.code;
        b[layout::direction_table] = c.dir_table;
        if (c.error) {
            expect_error(c.error, "out_region", {proc, c.region});
            EXPECT_EQ(call_ignoring(c.error, "out_region", {proc, c.region}), c.result);
        } else {
            EXPECT_EQ(call("out_region", {proc, c.region}), c.result);
        }
    }
    // 90000 of two directions picks entry 2, the sprite mirrored: the flags
    // say so (written back), the graphic cell is left alone.
    int32_t* b = mem + proc;
    b[layout::x] = 110;
    b[layout::y] = 105;
    b[layout::angle] = 90000;
    b[layout::file] = 0;
    b[layout::graphic] = 5;
    b[layout::coord_type] = 0;
    b[layout::flags] = 0x102;
    b[layout::direction_table] = table;
    EXPECT_EQ(call("out_region", {proc, 1}), 0);
    EXPECT_EQ(b[layout::flags], 3);
    EXPECT_EQ(b[layout::graphic], 5);
    EXPECT_EQ(b[layout::angle], 90000);
    // A table whose count is outside 1..256: result 1, no error.
    mem[table] = 0;
    EXPECT_EQ(call("out_region", {proc, 1}), 1);
    mem[table] = 257;
    EXPECT_EQ(call("out_region", {proc, 1}), 1);
    // Not a process: 1.
    b[layout::direction_table] = 0;
    b[layout::graphic] = kSprite;
    EXPECT_EQ(call("out_region", {proc, 1}), 0);
    EXPECT_EQ(call("out_region", {proc + 1, 1}), 1);
}

// The background built-ins return their first argument and draw there only;
// put_screen and load_screen clear it first and put the graphic's top-left
// corner at (0, 0).
TEST_F(Blit, BackgroundPuts)
{
    copia2[5] = 77;
    EXPECT_EQ(call("put", {0, kSprite, 1, 1}), 0);   // centre (1, 1): top-left at (0, 0)
    EXPECT_EQ(bg(0, 0), 1);
    EXPECT_EQ(bg(3, 2), 12);
    EXPECT_EQ(bg(5, 0), 77);
    EXPECT_EQ(copia[0], 0);   // the back buffer is the frame's
    // put of a 16 x 16 graphic with centre (8, 8) at (0, 0): its bottom-right
    // quarter only.
    const int32_t big = call("new_map", {16, 16, 8, 8, 4});
    EXPECT_EQ(call("clear_screen", {}), 0);
    call("put", {0, big, 0, 0});
    int32_t drawn = 0;
    for (int32_t k = 0; k < 320 * 200; ++k) drawn += copia2[k] == 4;
    EXPECT_EQ(drawn, 64);
    EXPECT_EQ(bg(7, 7), 4);
    EXPECT_EQ(bg(8, 7), 0);
    // xput in region 1 only; any region number outside 0..31 is the whole
    // background.
    call("clear_screen", {});
    call("define_region", {1, 0, 0, 2, 2});
    EXPECT_EQ(call("xput", {0, kSprite, 1, 1, 0, 100, 0, 1}), 0);
    EXPECT_EQ(bg(1, 1), 6);
    EXPECT_EQ(bg(2, 1), 0);
    EXPECT_EQ(call("xput", {0, kSprite, 1, 1, 0, 100, 0, 99}), 0);
    EXPECT_EQ(bg(3, 2), 12);
    // put_screen: background cleared, graphic at (0, 0) whatever its centre.
    copia2[319 * 1 + 199 * 320] = 5;
    EXPECT_EQ(call("put_screen", {0, big}), 0);
    EXPECT_EQ(bg(0, 0), 4);
    EXPECT_EQ(bg(15, 15), 4);
    EXPECT_EQ(bg(16, 0), 0);
    EXPECT_EQ(bg(319, 199), 0);
    // map_xput and map_put draw into the target graphic, clipped to it.
    EXPECT_EQ(call("map_put", {0, kCanvas, kSprite, 7, 5}), 0);
    EXPECT_EQ(px(kCanvas, 6, 4), 1);
    EXPECT_EQ(px(kCanvas, 7, 5), 6);
    EXPECT_EQ(call("map_xput", {0, kCanvas, kSprite, 1, 1, 0, 100, 3}), 0);   // both mirrors
    EXPECT_EQ(px(kCanvas, 0, 0), 11);   // the graphic spans (-1 .. 2, 0 .. 2)
    EXPECT_EQ(px(kCanvas, 2, 1), 5);
    EXPECT_EQ(px(kCanvas, 2, 2), 1);
    // load_screen: a MAP file put as the background; its map code is freed.
    write_file("bg.map", map_bytes(test_palette(), 2, 2, {1, 2, 3, 4}));
    copia2[100] = 9;
    EXPECT_EQ(call("load_screen", {str(kName, "bg.map")}), 0);
    EXPECT_EQ(bg(0, 0), 1);
    EXPECT_EQ(bg(1, 1), 4);
    EXPECT_EQ(bg(100, 0), 0);
    for (int32_t c = big + 1; c < 2000; ++c) ASSERT_EQ(g[0].grf[c], nullptr) << c;
}
