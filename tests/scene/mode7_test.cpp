#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "geometry/angles.h"
#include "graphics/graphic_table.h"
#include "lib/builtin_fixture.h"
#include "render/frame.h"
#include "render/set_mode.h"
#include "render/sprite.h"
#include "scene/draw.h"
#include "scene/mode7.h"
#include "video/screen.h"
#include "vm/layout.h"
#include "vm/processes.h"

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

// The mode change stops the running planes as stop_mode7 does: the
// processes no running plane shows go with them (a scroll-plane process
// while no scroll plane runs too); screen processes stay.
TEST_F(Mode7Test, SetModeRemovesTheProcessesOfTheStoppedPlanes)
{
    const int32_t floor = map(8, 8, [](int, int) { return 1; });
    call("start_mode7", {0, 0, floor, 0, 0, 50});
    call("start_mode7", {3, 0, floor, 0, 0, 50});
    const int32_t on_any = add_process(0, 0), on_3 = add_process(0, 0), on_scroll = add_process(0, 0),
                  screen = add_process(0, 0);
    mem[on_any + coord_type] = 2;
    mem[on_3 + coord_type] = 2;
    mem[on_3 + plane_mask] = 8;
    mem[on_scroll + coord_type] = 1;
    call("set_mode", {320240});
    EXPECT_EQ(im7[0].active, 0);
    EXPECT_EQ(im7[3].active, 0);
    EXPECT_EQ(mem[on_any + status], status_free);
    EXPECT_EQ(mem[on_3 + status], status_free);
    EXPECT_EQ(mem[on_scroll + status], status_free);
    EXPECT_EQ(mem[screen + status], status_alive);
    EXPECT_EQ(mem[camera + status], status_alive);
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

namespace {

// A plane over the whole 320 x 200 screen, horizon 100, looking along x
// from a camera at (1000, 1000), with a blank floor of colour 9.
class Mode7SpriteTest : public Mode7Test {
public:
    void SetUp() override
    {
        Mode7Test::SetUp();
        floor = map(8, 8, [](int, int) { return 9; });
        call("start_mode7", {0, 0, floor, 0, 0, 100});
        rec(0)[1] = camera;
        rec(0)[6] = 9;
        mem[camera + x] = 1000;
        mem[camera + y] = 1000;
    }

    // A process on the floor at (fx, fy) showing a w x h graphic of colour c.
    int32_t on_floor(int32_t fx, int32_t fy, int32_t c, int32_t w = 4, int32_t h = 4)
    {
        const int32_t q = add_process(fx, fy);
        mem[q + coord_type] = 2;
        mem[q + size] = 100;
        mem[q + graphic] = map(w, h, [c](int, int) { return c; });
        return q;
    }

    int32_t floor = 0;
};

TEST_F(Mode7SpriteTest, DepthLateralAndScale)
{
    // F = 320 * 256 / 20 = 4096: a process 64 pixels ahead of the viewpoint
    // (the camera's place) is drawn at 100 %, its bottom 32 rows below the
    // horizon (view_height 32).
    const int32_t ahead = on_floor(1000, 1000, 1);
    const int32_t right = on_floor(1064, 1040, 2);   // 128 ahead, 40 to the right (+y)
    const int32_t behind = on_floor(900, 1000, 3);
    const int32_t far = on_floor(4000, 1000, 4);      // beyond 2800 pixels
    pinta_m7(0);
    EXPECT_EQ(mem[ahead + m7_depth], 64 * 16);
    EXPECT_EQ(mem[ahead + m7_lateral], 0);
    EXPECT_NEAR(mem[right + m7_depth], 128 * 16, 1);   // single-precision angles
    EXPECT_NEAR(mem[right + m7_lateral], 40 * 16, 1);
    EXPECT_LT(mem[behind + m7_depth], 0);
    EXPECT_EQ(mem[far + m7_depth], 0);
    // 4 x 4 at 100 %, centred (2, 3): columns 158..161, rows 129..132.
    EXPECT_EQ(grid(156, 128, 8, 6),
              "IIIIIIII\n"
              "IIAAAAII\n"
              "IIAAAAII\n"
              "IIAAAAII\n"
              "IIAAAAII\n"
              "IIIIIIII\n");
    // Half the scale at twice the depth (2047), to the right of the middle:
    // x = 160 + 4096 * 639 / (16 * 2047) = 239, so 2 x 2 pixels at 238..239.
    EXPECT_EQ(grid(236, 114, 5, 4),
              "IIIII\n"
              "IIBBI\n"
              "IIBBI\n"
              "IIIII\n");
}

TEST_F(Mode7SpriteTest, FarToNearAndEqualDepthsByZ)
{
    const int32_t near = on_floor(1000, 1000, 1, 4, 40);
    const int32_t farther = on_floor(1010, 1000, 2, 40, 40);
    pinta_m7(0);
    EXPECT_EQ(at(160, 130), 1) << "the nearer process is drawn over the farther";
    EXPECT_EQ(at(170, 125), 2);
    mem[farther + x] = 1000;   // the same depth: the greater z is drawn first
    mem[near + z] = 5;
    mem[farther + z] = 1;
    pinta_m7(0);
    EXPECT_EQ(at(160, 130), 2);
    mem[farther + z] = 9;
    pinta_m7(0);
    EXPECT_EQ(at(160, 130), 1);
}

TEST_F(Mode7SpriteTest, NoFloorWithoutViewHeightButSprites)
{
    on_floor(1000, 1000, 1);
    rec(0)[2] = 0;
    mem[camera + x] = 1000;
    pinta_m7(0);
    EXPECT_EQ(at(10, 190), 0) << "no floor";
    EXPECT_EQ(at(160, 100), 1) << "the sprite stands on the horizon with view height 0";
}

TEST_F(Mode7SpriteTest, DirectionTablesChooseAndMirror)
{
    const int32_t q = on_floor(1000, 1000, 1);
    const int32_t mirrored = map(4, 4, [](int fx, int) { return fx == 0 ? 5 : 6; });
    // The process faces the camera's way: direction 1024, sector 2 of 8.
    const int32_t table = 2000;
    mem[table] = 8;
    for (int k = 0; k < 8; ++k) mem[table + 1 + k] = mem[q + graphic];
    mem[table + 3] = -mirrored;
    mem[q + direction_table] = table;
    mem[q + flags] = 0;
    pinta_m7(0);
    EXPECT_EQ(mem[q + graphic], mirrored);
    EXPECT_EQ(mem[q + flags] & 1, 1);
    // Mirrored about its centre (2, 3): columns 159..162, column 0 last.
    EXPECT_EQ(at(158, 130), 9);
    EXPECT_EQ(at(159, 130), 6);
    EXPECT_EQ(at(162, 130), 5) << "mirrored";
    // Tables that do not lie in memory, or with a bad count, are skipped.
    for (const int32_t bad : {static_cast<int32_t>(mem_cells) - 3, static_cast<int32_t>(mem_cells) + 100, INT32_MAX}) {
        mem[q + direction_table] = bad;
        mem[q + graphic] = 0;
        pinta_m7(0);
        EXPECT_EQ(mem[q + graphic], 0) << bad;
    }
    mem[q + direction_table] = table;
    mem[table] = 257;
    mem[q + graphic] = 0;
    pinta_m7(0);
    EXPECT_EQ(mem[q + graphic], 0);
}

// The camera is followed only while it is a live process: a removed one
// keeps its own-identifier cell, and other numbers name no block.
TEST_F(Mode7SpriteTest, OnlyALiveCameraIsFollowed)
{
    for (const int32_t cam : {0, camera + 1, camera + iloc_len * 50, -7, INT32_MAX, 123}) {
        clear_screen(0);
        rec(0)[1] = cam;
        pinta_m7(0);
        EXPECT_EQ(at(160, 150), 0) << cam;
    }
    rec(0)[1] = camera;
    pinta_m7(0);
    EXPECT_EQ(at(160, 150), 9);
    elimina_proceso(camera);
    ASSERT_EQ(mem[camera + self_id], camera);
    clear_screen(0);
    pinta_m7(0);
    EXPECT_EQ(at(160, 150), 0);
}

// Unloading the floor while the plane runs stops the plane: nothing reads
// the freed pixels afterwards.
TEST_F(Mode7SpriteTest, UnloadingTheFloorStopsThePlane)
{
    const int32_t ext = map(4, 4, [](int, int) { return 7; });
    call("start_mode7", {1, 0, floor, ext, 0, 100});
    rec(1)[1] = camera;
    call("unload_map", {ext});
    clear_screen(0);
    pinta_m7(1);
    EXPECT_EQ(im7[1].active, 0);
    EXPECT_EQ(at(160, 150), 0);
    call("unload_map", {floor});
    pinta_m7(0);
    EXPECT_EQ(im7[0].active, 0);
    EXPECT_EQ(at(160, 150), 0);
    PlaneView view{};
    EXPECT_FALSE(m7_view(0, &view));
}

// After a change to a smaller screen, a region left from the larger one
// reaches past it: the plane's window is cut to the screen.
TEST_F(Mode7SpriteTest, WindowsAreCutToASmallerScreen)
{
    set_region(2, 0, 0, 320, 200);
    call("set_mode", {160100});
    ASSERT_EQ(vga_an, 160);
    EXPECT_EQ(im7[0].active, 0) << "the mode change stops every plane";
    call("start_mode7", {0, 0, floor, 0, 2, 100});
    rec(0)[1] = camera;
    PlaneView view{};
    ASSERT_TRUE(m7_view(0, &view));
    EXPECT_EQ(view.win_w, 160);
    EXPECT_EQ(view.win_h, 100);
    on_floor(1000, 1000, 1, 300, 300);
    std::memset(copia, 0, 160 * 100);
    pinta_m7(0);   // the floor's lower half lies below the screen
    // Placed as in the 320-pixel window: columns 10..309, rows up to 132.
    EXPECT_EQ(at(5, 0), 0);
    EXPECT_EQ(at(20, 0), 1);
    EXPECT_EQ(at(159, 99), 1);
}

// Coordinates, distances, heights and focus values far beyond 32-bit
// products: the plane still draws, from its floor, exterior or colour.
TEST_F(Mode7SpriteTest, LargeValuesStayInRange)
{
    const int32_t ext = map(4, 4, [](int fx, int) { return 3 + fx % 2; });
    call("start_mode7", {0, 0, floor, ext, 0, 100});
    rec(0)[1] = camera;
    on_floor(INT32_MAX - 5, 1000, 1);
    for (const int32_t big : {1 << 20, 1 << 28, INT32_MAX, INT32_MIN}) {
        mem[camera + x] = big;
        mem[camera + y] = big == INT32_MIN ? INT32_MAX : -big;
        rec(0)[2] = big;   // view height
        rec(0)[3] = big;   // distance
        rec(0)[5] = big;   // focus
        mem[camera + resolution] = big > 0 ? 3 : 0;
        clear_screen(0);
        pinta_m7(0);
        for (int yy = 101; yy < 200; yy += 7)
            for (int xx = 0; xx < 320; xx += 13) {
                const uint8_t v = at(xx, yy);
                EXPECT_TRUE(v == 3 || v == 4 || v == 9 || v == 0 || v == 1) << big << " at " << xx << "," << yy;
            }
    }
}

}  // namespace

namespace {

// Through the frame composition: the plane is drawn at its depth among the
// other layers, and its window is registered for the next restore.
TEST_F(Mode7SpriteTest, TheFrameDrawsThePlaneAtItsDepth)
{
    call("draw", {3, 4, 15, 0, 150, 140, 170, 160});
    rec(0)[0] = 10;
    mem[drawing_depth] = 5;   // nearer than the plane: over it
    compose_frame();
    EXPECT_EQ(at(160, 150), 4);
    EXPECT_EQ(at(100, 150), 9);
    mem[drawing_depth] = 20;   // deeper: the floor covers it
    compose_frame();
    EXPECT_EQ(at(160, 150), 9);
}

}  // namespace

namespace {

// The floor is drawn in runs (the samples inside the floor graphic need no
// test); a plain walk that tests every pixel, written from the sampling
// rule, must show the same picture from any camera.
TEST_F(Mode7Test, FloorRunsMatchAPlainWalk)
{
    std::mt19937 rng(5);
    const int32_t floors[] = {map(37, 23, [](int fx, int fy) { return 1 + (fx * 7 + fy * 3) % 200; }),
                              map(1, 1, [](int, int) { return 9; }),
                              map(300, 5, [](int fx, int fy) { return 1 + (fx + fy) % 250; })};
    const int32_t ext = map(8, 4, [](int fx, int fy) { return 210 + fx + fy; });
    set_region(5, 3, 2, 61, 40);
    std::uniform_int_distribution<int32_t> pos(-80, 380), ang(-400000, 800000), vh(-60, 60), hz(-5, 45),
        foc(1, 900), dist(-50, 200);
    for (int t = 0; t < 400; ++t) {
        const int32_t floor_code = floors[t % 3];
        const bool with_ext = t % 2 == 0;
        call("start_mode7", {0, 0, floor_code, with_ext ? ext : 0, 5, hz(rng)});
        int32_t* r = rec(0);
        r[1] = camera;
        r[2] = vh(rng);
        r[3] = dist(rng);
        r[5] = foc(rng);
        r[6] = 77;
        mem[camera + x] = pos(rng);
        mem[camera + y] = pos(rng);
        mem[camera + angle] = ang(rng);
        clear_screen(0);
        pinta_m7(0);
        // The reference.
        const uint8_t* fl = g[0].grf[floor_code];
        const int64_t mw = gr_width(fl), mh = gr_height(fl);
        const uint8_t* fp = gr_pixels(fl);
        const uint8_t* ep = gr_pixels(g[0].grf[ext]);
        const int32_t a = mem[camera + angle];   // already brought into one turn
        const int32_t idx = static_cast<int32_t>(int64_t{a} * 4096 / 360000);
        const int64_t vx = int64_t{mem[camera + x]} * 65536 - get_distx(a, r[3] * 65536);
        const int64_t vy = int64_t{mem[camera + y]} * 65536 - get_disty(a, r[3] * 65536);
        const int64_t H = int64_t{r[2]} * 16384, w = 61, h = 40, f = int64_t{r[5]} * w / 320;
        std::vector<uint8_t> expected(static_cast<size_t>(w * h), 0);
        for (int64_t j = 0; j < h && H != 0; ++j) {
            const int64_t q = r[4] - j - 1;
            if (H > 0 ? q >= 0 : q <= 0) continue;
            const int64_t d = -H / q;
            const int64_t ds = (d * seno[idx]) >> 24, dc = (d * coseno[idx]) >> 24;
            int64_t U = vx + dc * f - ds * (w >> 1), V = vy - ds * f - dc * (w >> 1);
            for (int64_t i = 0; i < w; ++i, U += ds, V += dc) {
                const int64_t col = U >> 16, row = V >> 16;
                uint8_t v = 77;
                if (col >= 0 && col < mw && row >= 0 && row < mh) v = fp[row * mw + col];
                else if (with_ext) v = ep[(row & 3) * 8 + (col & 7)];
                expected[j * w + i] = v;
            }
        }
        for (int64_t j = 0; j < h; ++j)
            for (int64_t i = 0; i < w; ++i)
                ASSERT_EQ(at(3 + i, 2 + j), expected[j * w + i]) << "case " << t << " at " << i << "," << j;
    }
}

}  // namespace
