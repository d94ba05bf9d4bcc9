#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/grtable.h"
#include "lib/builtin_fixture.h"
#include "render/frame.h"
#include "render/mode.h"
#include "scene/mode7.h"
#include "video/v.h"
#include "vm/layout.h"
#include "vm/procesos.h"

using namespace layout;

namespace {

class Mode7Test : public BuiltinFixture {
public:
    void SetUp() override
    {
        BuiltinFixture::SetUp();
        clear_screen(0);
        mem[restore_type] = 1;
        old_restore_type = 1;
        camera = add_process(0, 0);   // a screen process: restarting a plane leaves it alone
    }

    void clear_screen(uint8_t v)
    {
        const size_t bytes = static_cast<size_t>(vga_an) * static_cast<size_t>(vga_al);
        std::memset(copia, v, bytes);
        std::memset(copia2, v, bytes);
    }

    // A new map of file 0 filled by `pixel(x, y)`; its centre (w / 2, h - 1).
    template <class F>
    int32_t map(int32_t w, int32_t h, F pixel)
    {
        const int32_t code = call("new_map", {w, h, w / 2, h - 1, 0});
        uint8_t* px = gr_pixels(g[0].grf[code]);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) px[y * w + x] = static_cast<uint8_t>(pixel(x, y));
        return code;
    }

    int32_t* rec(int n) { return mem + m7 + m7_len * n; }

    void set_region(int r, int32_t x, int32_t y, int32_t w, int32_t h)
    {
        ::region[r][0] = x;
        ::region[r][1] = x + w;
        ::region[r][2] = y;
        ::region[r][3] = y + h;
    }

    uint8_t at(int x, int y) const { return copia[y * vga_an + x]; }

    // Pixels of the screen rectangle as text: '.' for 0, then a letter per
    // value.
    std::string grid(int x0, int y0, int w, int h) const
    {
        std::string s;
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                const uint8_t v = at(x, y);
                s += v == 0 ? '.' : static_cast<char>('A' + (v - 1) % 26);
            }
            s += '\n';
        }
        return s;
    }

    int32_t camera = 0;
};

TEST_F(Mode7Test, RefusalsRaiseTheirErrors)
{
    const int32_t floor = map(8, 8, [](int, int) { return 1; });
    set_region(3, 10, 10, 0, 20);
    struct Case {
        const char* what;
        std::vector<int32_t> params;   // plane, file, graphic1, graphic2, region, horizon
        int error;
    };
    const Case cases[] = {
        {"plane 10", {10, 0, floor, 0, 0, 0}, 131},
        {"plane -1", {-1, 0, floor, 0, 0, 0}, 131},
        {"region 32", {0, 0, floor, 0, 32, 0}, 108},
        {"region without width", {0, 0, floor, 0, 3, 0}, 146},
        {"file 64", {0, 64, floor, 0, 0, 0}, 109},
        {"negative code", {0, 0, -1, floor, 0, 0}, 110},
        {"code 2000", {0, 0, floor, 2000, 0, 0}, 110},
        {"code 1000 of file 1", {0, 1, 1000, 0, 0, 0}, 110},
        {"file not loaded", {0, 7, 1, 0, 0, 0}, 111},
        {"both codes 0", {0, 0, 0, 0, 0, 0}, 132},
        {"neither names a graphic", {0, 0, 1999, 1998, 0, 0}, 132},
    };
    for (const Case& c : cases) {
        std::string out;
        const auto& p = c.params;
        EXPECT_TRUE(ends_run("start_mode7", {p[0], p[1], p[2], p[3], p[4], p[5]}, &out)) << c.what;
        EXPECT_NE(out.find("Error " + std::to_string(c.error) + " "), std::string::npos) << c.what << ": " << out;
        EXPECT_EQ(im7[0].active, 0) << c.what;
    }
    std::string out;
    EXPECT_TRUE(ends_run("stop_mode7", {10}, &out));
    EXPECT_NE(out.find("Error 131 "), std::string::npos);
    // Suppressed, the refusal leaves the plane stopped and the horizon stored.
    EXPECT_EQ(call_ignoring(132, "start_mode7", {4, 0, 0, 0, 0, 77}), 0);
    EXPECT_EQ(rec(4)[4], 77);
    EXPECT_EQ(im7[4].active, 0);
}

TEST_F(Mode7Test, StartRestartAndStop)
{
    const int32_t floor = map(8, 8, [](int, int) { return 1; });
    const int32_t ext = map(64, 32, [](int, int) { return 2; });
    const int32_t odd = map(100, 64, [](int, int) { return 3; });
    EXPECT_EQ(call("start_mode7", {2, 0, floor, ext, 0, 50}), 0);
    EXPECT_EQ(im7[2].active, 1);
    EXPECT_EQ(im7[2].map_w, 8);
    EXPECT_EQ(im7[2].ext_w, 64);
    EXPECT_EQ(im7[2].ext_h, 32);
    EXPECT_NE(im7[2].ext_pixels, nullptr);
    // Running: the result is the plane number. An exterior 100 wide is not used.
    EXPECT_EQ(call("start_mode7", {2, 0, floor, odd, 0, 50}), 2);
    EXPECT_EQ(im7[2].ext_pixels, nullptr);
    EXPECT_EQ(im7[2].ext_w, 0);
    EXPECT_EQ(im7[2].ext_h, 64);
    // Graphic 1 missing: graphic 2 is the floor and there is no exterior.
    EXPECT_EQ(call("start_mode7", {2, 0, 0, ext, 0, 50}), 2);
    EXPECT_EQ(im7[2].map_w, 64);
    EXPECT_EQ(im7[2].ext_pixels, nullptr);
    EXPECT_EQ(call("stop_mode7", {2}), 2);
    EXPECT_EQ(im7[2].active, 0);
    EXPECT_EQ(call("stop_mode7", {2}), 2);   // a stopped plane stops again quietly
}

TEST_F(Mode7Test, StopRemovesTheProcessesNoRunningPlaneShows)
{
    const int32_t floor = map(8, 8, [](int, int) { return 1; });
    call("start_mode7", {0, 0, floor, 0, 0, 50});
    call("start_mode7", {1, 0, floor, 0, 0, 50});
    const int32_t on_any = add_process(0, 0), on_0 = add_process(0, 0), on_1 = add_process(0, 0),
                  screen = add_process(0, 0);
    for (const int32_t q : {on_any, on_0, on_1}) mem[q + coord_type] = 2;
    mem[on_0 + plane_mask] = 1;
    mem[on_1 + plane_mask] = 2;
    call("stop_mode7", {0});
    EXPECT_EQ(mem[on_0 + status], status_free);
    EXPECT_EQ(mem[on_1 + status], status_alive);
    EXPECT_EQ(mem[on_any + status], status_alive);
    EXPECT_EQ(mem[screen + status], status_alive);
    call("stop_mode7", {1});
    EXPECT_EQ(mem[on_1 + status], status_free);
    EXPECT_EQ(mem[on_any + status], status_free);
    EXPECT_EQ(mem[screen + status], status_alive);
}

TEST_F(Mode7Test, TheCameraAngleIsBroughtIntoOneTurn)
{
    const int32_t floor = map(8, 8, [](int, int) { return 1; });
    call("start_mode7", {0, 0, floor, 0, 0, 50});
    rec(0)[1] = camera;
    for (const auto& [given, stored] : {std::pair{370000, 10000}, std::pair{-10000, 350000}, std::pair{360000, 360000},
                                        std::pair{720000, 360000}, std::pair{-360000, 0}, std::pair{0, 0}}) {
        mem[camera + angle] = given;
        pinta_m7(0);
        EXPECT_EQ(mem[camera + angle], stored) << given;
    }
}

// The geometry of the floor: looking along each axis, the middle column of
// the row k rows below the horizon shows the floor 64 * view_height / k
// pixels ahead of the viewpoint (focus 256, a 320-pixel window), and the
// viewpoint stands `distance` pixels behind the camera.
TEST_F(Mode7Test, EachRowShowsTheFloorAtItsDistance)
{
    const int32_t across = map(4400, 1, [](int x, int) { return x % 250 + 1; });
    const int32_t along = map(3, 4400, [](int, int y) { return y % 250 + 1; });
    set_region(1, 0, 0, 320, 200);
    struct Case {
        int32_t a, graphic, cx, cy;
        int dx, dy;   // the view direction
    };
    const Case cases[] = {
        {0, across, 2200, 0, 1, 0},
        {180000, across, 2200, 0, -1, 0},
        {90000, along, 1, 2200, 0, -1},
        {270000, along, 1, 2200, 0, 1},
    };
    for (const Case& c : cases) {
        call("start_mode7", {0, 0, c.graphic, 0, 1, 20});
        rec(0)[1] = camera;
        mem[camera + x] = c.cx;
        mem[camera + y] = c.cy;
        mem[camera + angle] = c.a;
        pinta_m7(0);
        for (int k = 1; k <= 180; ++k) {
            const int ahead = -64 + 64 * 32 / k;   // from the camera
            const int at_x = c.cx + c.dx * ahead, at_y = c.cy + c.dy * ahead;
            const int along_axis = c.dx != 0 ? at_x : at_y;
            const uint8_t seen = at(160, 20 + k - 1);
            bool near = false;
            for (int d = -1; d <= 1; ++d) near = near || seen == (along_axis + d) % 250 + 1;
            EXPECT_TRUE(near) << "angle " << c.a << " row " << k << ": saw " << int{seen} << " expected about "
                              << along_axis % 250 + 1;
        }
        EXPECT_EQ(at(160, 19), 0) << "the horizon row and those above stay";
    }
}

// Small floors seen from a few camera places, checked by eye: a 16 x 16
// floor of four 8 x 8 squares (A, B / C, D) on an exterior 4 x 4 checker of
// E and F, in a 24 x 12 window.
TEST_F(Mode7Test, PicturesAtAFewCameraPlaces)
{
    const int32_t floor = map(16, 16, [](int fx, int fy) { return 1 + (fx >= 8) + 2 * (fy >= 8); });
    const int32_t ext = map(4, 4, [](int fx, int fy) { return 5 + ((fx >= 2) != (fy >= 2)); });
    set_region(1, 4, 4, 24, 12);
    struct Case {
        const char* what;
        int32_t cx, cy, a, view_height, horizon, focus;
        const char* picture;
    };
    const Case cases[] = {
        {"behind the floor, looking along x", -4, 8, 0, 16, 2, 128,
         "........................\n"
         "........................\n"
         "EEEEEEEEEEEEEEEEEEEEEEEE\n"
         "FEFEFEFEAAAACCCCFEFEFEFE\n"
         "FFEFFEFFEFFEFFEEFEEFEEFE\n"
         "EEFFEEFFEEFFEEFFEEFFEEFF\n"
         "EEFFFEEFFFEEFFFEEEFFEEEF\n"
         "EEEFFFEEEFFFEEEEFFFEEEFF\n"
         "EEFFFEEEEFFFEEEEFFFFEEEF\n"
         "FFFFEEEEFFFFEEEEFFFFEEEE\n"
         "EEEFFFFFEEEEFFFFFEEEEEFF\n"
         "EEFFFFFEEEEEFFFFFFEEEEEF\n"},
        {"on the floor, looking along x", 2, 8, 0, 16, 2, 128,
         "........................\n"
         "........................\n"
         "FFFFFFFFFFFFFFFFFFFFFFFF\n"
         "EFEFEFEFBBBBDDDDEFEFEFEF\n"
         "EEFEEFAAAAAACCCCCCCEFFEF\n"
         "FFEEAAAAAAAACCCCCCCCFFEE\n"
         "FFAAAAAAAAAACCCCCCCCCCCE\n"
         "FFFEEEFFFEEEFFFFEEEFFFEE\n"
         "FFEEEFFFFEEEFFFFEEEEFFFE\n"
         "EEEEFFFFEEEEFFFFEEEEFFFF\n"
         "FFFEEEEEFFFFEEEEEFFFFFEE\n"
         "FFEEEEEFFFFFEEEEEEFFFFFE\n"},
        {"on the floor, turned a quarter", 8, 14, 90000, 16, 2, 128,
         "........................\n"
         "........................\n"
         "FFFFFFFFFFFFFFFFFFFFFFFF\n"
         "EFEFEFEFAAAABBBBEFEFEFEF\n"
         "FFEFFECCCCCCDDDDDDDFEEFE\n"
         "EEFFCCCCCCCCDDDDDDDDEEFF\n"
         "EECCCCCCCCCCDDDDDDDDDDDF\n"
         "EEEFFFEEEFFFEEEEFFFEEEFF\n"
         "EEFFFEEEEFFFEEEEFFFFEEEF\n"
         "FFFFEEEEFFFFEEEEFFFFEEEE\n"
         "EEEFFFFFEEEEFFFFFEEEEEFF\n"
         "EEFFFFFEEEEEFFFFFFEEEEEF\n"},
        {"diagonal", 0, 16, 45000, 24, 0, 128,
         "EEFFFFEEEEFFFFFEEEEFFFFE\n"
         "FEEEEEEEFFFBBBFFFEEEEEEE\n"
         "EFFFFFFAAAAACDDDDDFFFFFF\n"
         "EEEEEEEEECCCCCCCEEEEEEEE\n"
         "EEEEEEEEEECCCCCEEEEEEEEE\n"
         "FFEFFEFFEFFCCCFFEFFEFFEF\n"
         "EEFEEEEEEFEEFEEFEEEEEEFE\n"
         "FFFFFFFFFFEFFFEFFFFFFFFF\n"
         "FEEFFEEFFFEFFFEFFFEEFFEE\n"
         "EEEEEEEFEEEEFEEEEFEEEEEE\n"
         "EEFEEEEFEEEEFEEEEFEEEEFE\n"
         "FFFEEFFFEEEFFFEEEFFFEEFF\n"},
        {"ceiling", 2, 8, 0, -16, 10, 128,
         "FFFEEEEEFFFFEEEEEFFFFFEE\n"
         "EEEEFFFFEEEEFFFFEEEEFFFF\n"
         "FFEEEFFFFEEEFFFFEEEEFFFE\n"
         "FFFEEEFFFEEEFFFFEEEFFFEE\n"
         "FFAAAAAAAAAACCCCCCCCCCCE\n"
         "FFEEAAAAAAAACCCCCCCCFFEE\n"
         "EEFEEFAAAAAACCCCCCCEFFEF\n"
         "EFEFEFEFBBBBDDDDEFEFEFEF\n"
         "FFFFFFFFFFFFFFFFFFFFFFFF\n"
         "........................\n"
         "........................\n"
         "........................\n"},
    };
    for (const Case& c : cases) {
        clear_screen(0);
        call("start_mode7", {0, 0, floor, ext, 1, c.horizon});
        rec(0)[1] = camera;
        rec(0)[2] = c.view_height;
        rec(0)[5] = c.focus;
        rec(0)[3] = 8;
        mem[camera + x] = c.cx;
        mem[camera + y] = c.cy;
        mem[camera + angle] = c.a;
        pinta_m7(0);
        EXPECT_EQ(grid(4, 4, 24, 12), c.picture) << c.what;
        EXPECT_EQ(at(3, 10), 0) << "outside the window";
        EXPECT_EQ(at(28, 10), 0) << "outside the window";
    }
}

}  // namespace
