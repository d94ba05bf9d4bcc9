#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "lib/builtin_fixture.h"
#include "render/frame.h"
#include "run/frame_loop.h"
#include "scene/draw.h"
#include "video/colors.h"
#include "video/screen.h"
#include "vm/layout.h"
#include "vm/processes.h"

namespace {

class DrawTest : public BuiltinFixture {
public:
    void SetUp() override
    {
        BuiltinFixture::SetUp();
        background(0);
        mem[layout::restore_type] = 1;   // every frame starts from the whole background
        old_restore_type = 1;
    }

    void background(uint8_t v)
    {
        const size_t bytes = static_cast<size_t>(vga_an) * static_cast<size_t>(vga_al);
        std::memset(copia2, v, bytes);
        std::memset(copia, v, bytes);
    }

    uint8_t at(int x, int y) const { return copia[y * vga_an + x]; }

    // The top-left w x h pixels of the back buffer: '.' the background 0,
    // '#' colour 1, a digit or letter for anything else.
    std::string grid(int w, int h, int x0 = 0, int y0 = 0) const
    {
        std::string s;
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                const uint8_t v = at(x, y);
                s += v == 0 ? '.' : v == 1 ? '#' : static_cast<char>(v < 10 ? '0' + v : 'a' + v % 26);
            }
            s += '\n';
        }
        return s;
    }

    // The errors a call raises, in the order it raises them, and its
    // result once all of them are suppressed. `setup` brings the table to
    // the state before the call each time.
    struct Raised {
        std::vector<int> errors;
        int32_t result;
    };
    Raised raised(const std::function<void()>& setup, const char* name, const std::vector<int32_t>& params)
    {
        Raised r{{}, 0};
        for (int guard = 0; guard < 8; ++guard) {
            setup();
            nomitidos = static_cast<int32_t>(r.errors.size());
            for (size_t i = 0; i < r.errors.size(); ++i) omitidos[i] = r.errors[i];
            testing::internal::CaptureStdout();
            bool ended = false;
            int32_t result = 0;
            try {
                result = call_with(name, params);
            } catch (const RunExit&) {
                ended = true;
            }
            const std::string out = testing::internal::GetCapturedStdout();
            if (!ended) {
                nomitidos = 0;
                r.result = result;
                return r;
            }
            int n = -1;
            const size_t at_error = out.find("Error ");
            if (at_error == std::string::npos || std::sscanf(out.c_str() + at_error, "Error %d", &n) != 1) break;
            r.errors.push_back(n);
        }
        ADD_FAILURE() << name << " did not complete";
        nomitidos = 0;
        return r;
    }

    // `call` with the parameters in a vector.
    int32_t call_with(const char* name, const std::vector<int32_t>& params)
    {
        const int code = builtin_code(name);
        const BuiltinFn fn = code >= 0 ? builtin_handler(code) : nullptr;
        if (!fn) {
            ADD_FAILURE() << name << " is not in the dispatch table";
            return 0;
        }
        sp = 0;
        for (const int32_t p : params) pila[++sp] = p;
        v_function = code;
        fn();
        EXPECT_EQ(sp, 1) << name << " must leave exactly one value";
        return pila[1];
    }

    int32_t draw(int32_t type, int32_t c, int32_t opacity, int32_t reg, int32_t x0, int32_t y0, int32_t x1,
                 int32_t y1)
    {
        return call("draw", {type, c, opacity, reg, x0, y0, x1, y1});
    }
};

TEST_F(DrawTest, RefusalsRaiseTheirErrorsInOrderAndLeaveTheEntryFree)
{
    const auto empty = [] { init_drawings(); };
    const auto one = [this] {
        init_drawings();
        draw(3, 1, 15, 0, 0, 0, 4, 4);
    };
    const auto full = [this] {
        init_drawings();
        for (int i = 0; i < kDrawings; ++i) draw(1, 1, 15, 0, 0, 0, 1, 1);
    };
    struct Case {
        const char* what;
        std::function<void()> setup;
        const char* name;
        std::vector<int32_t> params;
        std::vector<int> errors;
        int32_t result;
        bool entry_0_used;   // after the call
    };
    const Case cases[] = {
        {"type 6", empty, "draw", {6, 1, 15, 0, 0, 0, 1, 1}, {173}, 0, false},
        {"type 0", empty, "draw", {0, 1, 15, 0, 0, 0, 1, 1}, {173}, 0, false},
        {"colour and opacity", empty, "draw", {1, 300, 20, 0, 0, 0, 1, 1}, {154, 174}, 0, false},
        {"every check", empty, "draw", {9, -1, -1, 32, 0, 0, 1, 1}, {173, 154, 174, 108}, 0, false},
        {"negative region", empty, "draw", {1, 1, 15, -1, 0, 0, 1, 1}, {108}, 0, false},
        {"table full", full, "draw", {1, 1, 15, 0, 0, 0, 1, 1}, {172}, 0, true},
        {"accepted", empty, "draw", {5, 255, 0, 31, 0, 0, 1, 1}, {}, 1, true},
        {"delete even", one, "delete_draw", {2}, {175}, 0, true},
        {"delete 513", one, "delete_draw", {513}, {175}, 0, true},
        {"delete free entry", one, "delete_draw", {3}, {175}, 0, true},
        {"delete 0", one, "delete_draw", {0}, {175}, 0, true},
        {"delete", one, "delete_draw", {1}, {}, 1, false},
        {"delete all", full, "delete_draw", {-1}, {}, -1, false},
        {"move unknown", one, "move_draw", {3, 1, 15, 0, 0, 1, 1}, {175}, 0, true},
        {"move colour 256", one, "move_draw", {1, 256, 15, 0, 0, 1, 1}, {154}, 0, false},
        {"move opacity 16", one, "move_draw", {1, 1, 16, 0, 0, 1, 1}, {174}, 0, false},
        {"move both", one, "move_draw", {1, -5, -5, 0, 0, 1, 1}, {154, 174}, 0, false},
        {"move", one, "move_draw", {1, 2, 3, 7, 8, 9, 10}, {}, 0, true},
    };
    for (const Case& c : cases) {
        const Raised r = raised(c.setup, c.name, c.params);
        EXPECT_EQ(r.errors, c.errors) << c.what;
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(drawing[0].type != 0, c.entry_0_used) << c.what;
    }
    // A move keeps type and region and takes the rest.
    EXPECT_EQ(drawing[0].type, 3);
    EXPECT_EQ(drawing[0].color, 2);
    EXPECT_EQ(drawing[0].opacity, 3);
    EXPECT_EQ(drawing[0].x0, 7);
    EXPECT_EQ(drawing[0].y1, 10);
}

TEST_F(DrawTest, EntriesAreTakenLowestFirst)
{
    for (int i = 0; i < kDrawings; ++i) ASSERT_EQ(draw(1, 1, 15, 0, 0, 0, 1, 1), 2 * i + 1);
    EXPECT_EQ(call("delete_draw", {7}), 7);
    EXPECT_EQ(call("delete_draw", {1}), 1);
    EXPECT_EQ(draw(2, 1, 15, 0, 0, 0, 1, 1), 1);
    EXPECT_EQ(draw(2, 1, 15, 0, 0, 0, 1, 1), 7);
}

// Every kind, solid, over a blank screen; corners given in any order.
TEST_F(DrawTest, PicturesOfEveryKind)
{
    struct Case {
        const char* what;
        int32_t type, x0, y0, x1, y1;
        const char* picture;   // the top-left 10 x 6 pixels
    };
    const Case cases[] = {
        {"one-pixel line", 1, 2, 2, 2, 2,
         "..........\n..........\n..#.......\n..........\n..........\n..........\n"},
        {"shallow line", 1, 0, 0, 3, 1,
         "##........\n..##......\n..........\n..........\n..........\n..........\n"},
        {"steep line, backwards", 1, 2, 5, 0, 0,
         "#.........\n#.........\n.#........\n.#........\n..#.......\n..#.......\n"},
        {"rectangle", 2, 5, 3, 1, 1,
         "..........\n.#####....\n.#...#....\n.#####....\n..........\n..........\n"},
        {"1 x 1 rectangle", 2, 4, 4, 4, 4,
         "..........\n..........\n..........\n..........\n....#.....\n..........\n"},
        {"filled rectangle 5 x 3", 3, 1, 1, 5, 3,
         "..........\n.#####....\n.#####....\n.#####....\n..........\n..........\n"},
        {"ellipse 7 x 5", 4, 0, 0, 6, 4,
         ".#####....\n#.....#...\n#.....#...\n#.....#...\n.#####....\n..........\n"},
        {"filled ellipse 7 x 5", 5, 0, 0, 6, 4,
         ".#####....\n#######...\n#######...\n#######...\n.#####....\n..........\n"},
        // Row 1 widens past row 0 (2..5): its left run reaches row 0's left
        // end (0..2), its right run starts after row 0's right end (6..7).
        {"ellipse 8 x 6", 4, 0, 0, 7, 5,
         "..####....\n###...##..\n#......#..\n#......#..\n###...##..\n..####....\n"},
        {"filled ellipse 2 rows high", 5, 1, 1, 6, 2,
         "..........\n.######...\n.######...\n..........\n..........\n..........\n"},
        {"ellipse 1 row high", 4, 1, 1, 6, 1,
         "..........\n.######...\n..........\n..........\n..........\n..........\n"},
    };
    for (const Case& c : cases) {
        init_drawings();
        draw(c.type, 1, 15, 0, c.x0, c.y0, c.x1, c.y1);
        compose_frame();
        EXPECT_EQ(grid(10, 6), c.picture) << c.what;
    }
}

TEST_F(DrawTest, EllipsesTallerThan1024RowsAreNotDrawn)
{
    draw(5, 1, 15, 0, 0, 0, 9, 1024);   // 1025 rows
    compose_frame();
    EXPECT_EQ(at(5, 0), 0);
    EXPECT_EQ(at(5, 100), 0);
    init_drawings();
    draw(5, 1, 15, 0, 0, 0, 9, 1023);   // 1024 rows
    compose_frame();
    EXPECT_EQ(at(5, 100), 1);
}

// A blend table that averages the two colours: opacity level n then lands
// exactly (n + 1) / 16 of the way from the background to the colour.
// Replaces the translucency table (built first, so that its building when
// first read does not replace the test's table).
void averaging_ghost()
{
    ghost_ready();
    for (int p = 0; p < 256; ++p)
        for (int q = 0; q < 256; ++q) ghost[p * 256 + q] = static_cast<uint8_t>((p + q) / 2);
}

TEST_F(DrawTest, EveryOpacityLevelOverEveryKind)
{
    averaging_ghost();
    for (const auto& [b, k] : {std::pair{0, 160}, std::pair{160, 0}, std::pair{16, 176}}) {
        background(static_cast<uint8_t>(b));
        for (int32_t type = 1; type <= 5; ++type) {
            init_drawings();
            for (int32_t level = 0; level < 16; ++level)
                draw(type, k, level, 0, level * 10, 0, level * 10 + 6, type == 1 ? 0 : 6);
            compose_frame();
            for (int32_t level = 0; level < 16; ++level) {
                // Every kind covers the top row's middle pixel (the line lies on it).
                const int expected = b + (k - b) * (level + 1) / 16;
                EXPECT_EQ(at(level * 10 + 3, 0), expected) << "type " << type << " level " << level << " b " << b;
                EXPECT_EQ(at(level * 10 + 8, 3), b) << "outside the shape";
            }
        }
    }
}

// Where the last blend step gives the background back, the first earlier
// step that differs from it is used, and the colour when none does.
TEST_F(DrawTest, OpacityFallsBackToTheFirstStepThatChangesThePixel)
{
    struct Case {
        int32_t level;
        std::vector<std::pair<int, int>> to_background;   // ghost entries (p, q) made to give b = 0
        int expected;
    };
    // b = 0, k = 100: the steps h = 50, l = 25, m = 12 (levels 0..2 walk b's side).
    const Case cases[] = {
        {0, {{0, 12}}, 12},                                   // d = g(0, 12) -> m
        {0, {{0, 12}, {0, 25}}, 25},                          // m = 0 too -> l
        {0, {{0, 100}}, 100},                                 // h = 0: everything is b -> k
        {1, {{0, 25}}, 25},                                   // d = g(0, 25) -> l
        {3, {{0, 50}}, 50},                                   // d = g(0, 50) -> h
        {7, {{0, 100}}, 100},                                 // g(b, k) = b -> k
        {11, {{100, 50}}, 50},                                // d = g(k, h) -> h
        {15, {{0, 100}}, 100},
    };
    for (const Case& c : cases) {
        averaging_ghost();
        for (const auto& [p, q] : c.to_background) ghost[p * 256 + q] = 0;
        EXPECT_EQ(blend_pixel(c.level, 0, 100), c.expected) << "level " << c.level;
    }
    // A table that never changes the background: every level paints k.
    ghost_ready();
    for (int i = 0; i < 256 * 256; ++i) ghost[i] = static_cast<uint8_t>(i / 256);
    for (int32_t level = 0; level < 16; ++level) EXPECT_EQ(blend_pixel(level, 9, 200), 200) << level;
}

TEST_F(DrawTest, ShapesStayInsideTheirRegion)
{
    region[1][0] = 4;
    region[1][1] = 8;
    region[1][2] = 2;
    region[1][3] = 5;
    draw(3, 1, 15, 1, 0, 0, 11, 7);
    draw(1, 2, 15, 1, 0, 7, 11, 0);
    draw(3, 3, 15, 1, 20, 20, 30, 30);   // wholly outside: skipped
    compose_frame();
    EXPECT_EQ(grid(12, 8),
              "............\n"
              "............\n"
              "....####....\n"
              "....##22....\n"
              "....22##....\n"
              "............\n"
              "............\n"
              "............\n");
}

// A plain walk of every pixel, for comparison with the clipped line.
std::vector<std::pair<int64_t, int64_t>> reference_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    std::vector<std::pair<int64_t, int64_t>> out;
    const int64_t dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
    const int64_t sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
    int64_t x = x0, y = y0;
    out.push_back({x, y});
    if (dx < dy) {
        int64_t err = 2 * dx - dy;
        for (int64_t i = 0; i < dy; ++i) {
            if (err > 0) {
                x += sx;
                err += 2 * dx - 2 * dy;
            } else {
                err += 2 * dx;
            }
            y += sy;
            out.push_back({x, y});
        }
    } else {
        int64_t err = 2 * dy - dx;
        for (int64_t i = 0; i < dx; ++i) {
            if (err > 0) {
                y += sy;
                err += 2 * dy - 2 * dx;
            } else {
                err += 2 * dy;
            }
            x += sx;
            out.push_back({x, y});
        }
    }
    return out;
}

TEST_F(DrawTest, ClippedLinesDrawTheSamePixelsAsTheWholeWalk)
{
    region[2][0] = 10;
    region[2][1] = 50;
    region[2][2] = 5;
    region[2][3] = 35;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int32_t> coord(-3000, 3000), near(-20, 80);
    for (int t = 0; t < 1500; ++t) {
        std::uniform_int_distribution<int32_t>& d = t % 2 ? coord : near;
        const int32_t x0 = d(rng), y0 = d(rng), x1 = d(rng), y1 = d(rng);
        init_drawings();
        draw(1, 1, 15, 2, x0, y0, x1, y1);
        compose_frame();
        std::vector<uint8_t> expected(static_cast<size_t>(vga_an) * vga_al, 0);
        for (const auto& [x, y] : reference_line(x0, y0, x1, y1))
            if (x >= 10 && x < 50 && y >= 5 && y < 35) expected[y * vga_an + x] = 1;
        ASSERT_EQ(std::memcmp(expected.data(), copia, expected.size()), 0)
            << "line " << x0 << "," << y0 << " to " << x1 << "," << y1;
    }
}

// Coordinates at the ends of the 32-bit range: the shapes are clipped
// before any pixel is walked, and no length overflows.
TEST_F(DrawTest, HugeCoordinatesAreClippedFirst)
{
    draw(1, 1, 15, 0, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);   // the diagonal
    compose_frame();
    for (int i = 0; i < vga_al; ++i) EXPECT_EQ(at(i, i), 1) << i;
    EXPECT_EQ(at(5, 4), 0);

    init_drawings();
    draw(3, 2, 15, 0, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    compose_frame();
    EXPECT_EQ(at(0, 0), 2);
    EXPECT_EQ(at(vga_an - 1, vga_al - 1), 2);

    init_drawings();
    background(0);
    draw(2, 3, 15, 0, -5, INT32_MIN, INT32_MAX, 10);   // only the bottom row and the left side show
    draw(5, 4, 15, 0, INT32_MIN, 100, INT32_MAX, 140);  // a flat ellipse much wider than the screen
    compose_frame();
    EXPECT_EQ(at(0, 10), 3);
    EXPECT_EQ(at(vga_an - 1, 10), 3);
    EXPECT_EQ(at(0, 9), 0);
    EXPECT_EQ(at(vga_an / 2, 120), 4);
    EXPECT_EQ(at(vga_an / 2, 99), 0);
}

// A box above row 0 or left of column 0 draws the same shape as anywhere
// else: rows and ends round toward minus infinity.
TEST_F(DrawTest, EllipsesKeepTheirShapeAcrossTheScreenEdges)
{
    for (const int32_t type : {4, 5}) {
        init_drawings();
        draw(type, 1, 15, 0, -5, -3, 4, 6);
        draw(type, 2, 15, 0, 15, 17, 24, 26);   // the same box, 20 columns right and 20 rows down
        compose_frame();
        for (int y = 0; y <= 6; ++y)
            for (int x = 0; x <= 4; ++x)
                EXPECT_EQ(at(x, y) == 1, at(x + 20, y + 20) == 2) << "type " << type << " at " << x << "," << y;
    }
}

// With the partial restore, what a drawing covered last frame is restored
// when it moves or goes away.
TEST_F(DrawTest, MovedAndDeletedDrawingsAreErasedByThePartialRestore)
{
    mem[layout::restore_type] = 0;
    mem[layout::dump_type] = 0;
    old_restore_type = 0;
    init_volcado();
    const int32_t id = draw(3, 5, 15, 0, 10, 10, 20, 20);
    draw(4, 6, 15, 0, 40, 40, 60, 50);
    frame_end();
    EXPECT_EQ(at(15, 15), 5);
    EXPECT_EQ(at(50, 40), 6);
    call("move_draw", {id, 5, 15, 100, 100, 110, 110});
    frame_end();
    EXPECT_EQ(at(15, 15), 0) << "the old place is restored";
    EXPECT_EQ(at(105, 105), 5);
    call("delete_draw", {-1});
    frame_end();
    EXPECT_EQ(at(105, 105), 0);
    EXPECT_EQ(at(50, 40), 0);
}

TEST_F(DrawTest, DrawingsAreDrawnAtTheirDepthAmongTheLayers)
{
    int32_t n = 0;
    mem[layout::drawing_depth] = 100000;   // deeper than anything
    const DrawItem* items = draw_order(&n);
    ASSERT_GT(n, 0);
    EXPECT_EQ(items[0].layer, Layer::drawings);
    mem[layout::drawing_depth] = -100000;
    items = draw_order(&n);
    EXPECT_EQ(items[n - 1].layer, Layer::drawings);
}

}  // namespace
