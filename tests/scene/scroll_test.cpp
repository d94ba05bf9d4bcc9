// Scroll planes through their built-ins: errors, results, clamping and
// wrapping, camera following, the plane's processes, small pictures, and
// the safe answers to graphics released under a running plane, a smaller
// screen and far positions.
#include <gtest/gtest.h>

#include <climits>

#include "scroll_fixture.h"
#include "vm/processes.h"

using namespace layout;

using ScrollTest = ScrollFixture;

namespace {

bool plane_runs(int32_t n) { return iscroll[n].kind != 0; }

}  // namespace

TEST_F(ScrollTest, RefusalsReportTheirErrorAndLeaveThePlaneOff)
{
    const int32_t map = make_map(8, 8, std::vector<uint8_t>(64, 3));
    set_region(1, 0, 0, 10, 10);
    set_region(2, 5, 5, 0, 10);     // no width
    set_region(3, 5, 5, 10, 0);     // no height
    set_region(4, 400, 0, 50, 10);  // wholly past the right of the 320 x 200 screen
    struct Case {
        const char* name;
        const char* builtin;
        std::initializer_list<int32_t> params;
        int error;
    };
    const Case cases[] = {
        {"no graphic at all", "start_scroll", {0, 0, 0, 0, 0, 0}, 112},
        {"empty map codes", "start_scroll", {0, 0, 1500, 1501, 1, 0}, 112},
        {"plane 10", "start_scroll", {10, 0, map, 0, 1, 0}, 107},
        {"plane -1", "start_scroll", {-1, 0, map, 0, 1, 0}, 107},
        {"region 32", "start_scroll", {0, 0, map, 0, 32, 0}, 108},
        {"region -1", "start_scroll", {0, 0, map, 0, -1, 0}, 108},
        {"region of no width", "start_scroll", {0, 0, map, 0, 2, 0}, 146},
        {"region of no height", "start_scroll", {0, 0, map, 0, 3, 0}, 146},
        {"region off the screen", "start_scroll", {0, 0, map, 0, 4, 0}, 146},
        {"file 64", "start_scroll", {0, 64, map, 0, 1, 0}, 109},
        {"file -1", "start_scroll", {0, -1, map, 0, 1, 0}, 109},
        {"code 2000 in file 0", "start_scroll", {0, 0, 2000, 0, 1, 0}, 110},
        {"negative code", "start_scroll", {0, 0, map, -1, 1, 0}, 110},
        {"code 1000 in file 5", "start_scroll", {0, 5, 1000, 0, 1, 0}, 110},
        {"file not loaded", "start_scroll", {0, 5, 1, 0, 1, 0}, 111},
        {"stop plane 10", "stop_scroll", {10}, 107},
        {"move plane -1", "move_scroll", {-1}, 107},
        {"refresh plane 10", "refresh_scroll", {10}, 107},
        {"refresh plane -5", "refresh_scroll", {-5}, 107},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_TRUE(ends_run(c.builtin, c.params, &out));
        EXPECT_NE(out.find("Error " + std::to_string(c.error) + " (" + c.builtin + ")"), std::string::npos) << out;
        EXPECT_FALSE(plane_runs(0));
    }
}

TEST_F(ScrollTest, ResultsAndTheRecordCells)
{
    const int32_t map = make_map(100, 50, std::vector<uint8_t>(5000, 1), 7, 9);
    set_region(1, 10, 10, 40, 30);
    int32_t* r = rec(4);
    EXPECT_EQ(call("start_scroll", {4, 0, map, 0, 1, 0}), 0);
    EXPECT_EQ(r[6], 7);   // control point 0
    EXPECT_EQ(r[7], 9);
    EXPECT_EQ(call("start_scroll", {4, 0, map, 0, 1, 0}), 4);   // restarted
    EXPECT_EQ(call("move_scroll", {4}), 4);
    EXPECT_EQ(call("refresh_scroll", {4}), 4);
    EXPECT_EQ(call("stop_scroll", {4}), 4);
    EXPECT_FALSE(plane_runs(4));
    EXPECT_EQ(r[6], 0);
    EXPECT_EQ(r[7], 0);
    // Stopping a plane that is off still clears its positions.
    r[6] = r[7] = r[8] = r[9] = 5;
    EXPECT_EQ(call("stop_scroll", {4}), 4);
    EXPECT_EQ(r[6] | r[7] | r[8] | r[9], 0);
    EXPECT_EQ(r[0], 512);   // the other cells are the game's
    EXPECT_EQ(r[2], 200);
    // A failed restart leaves the plane off with its positions cleared.
    EXPECT_EQ(call("start_scroll", {4, 0, map, 0, 1, 0}), 0);
    EXPECT_EQ(call_ignoring(112, "start_scroll", {4, 0, 0, 0, 1, 0}), 4);
    EXPECT_FALSE(plane_runs(4));
    EXPECT_EQ(r[6] | r[7], 0);
}

TEST_F(ScrollTest, PositionsStopAtTheEdgesUnlessTheAxisWraps)
{
    const int32_t big = make_map(100, 50, std::vector<uint8_t>(5000, 1));
    const int32_t small = make_map(10, 10, std::vector<uint8_t>(100, 1));
    set_region(1, 0, 0, 40, 30);
    struct Case {
        const char* name;
        int32_t code, flags, want_x, want_y, got_x, got_y;
    };
    const Case cases[] = {
        {"before the left and top", big, 0, -50, -7, 0, 0},
        {"past the right and bottom", big, 0, 1000, 1000, 60, 20},
        {"last position that fits", big, 0, 60, 20, 60, 20},
        {"wrapping flags", big, 3, -50, 1000, -50, 1000},
        {"wraps across only", big, 1, -50, -7, -50, 0},
        {"graphic smaller than the window wraps by itself", small, 0, -3, 12345, -3, 12345},
        {"far positions are kept within reach", small, 0, INT32_MAX, INT32_MIN, kFarPosition, -kFarPosition},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(call("start_scroll", {0, 0, c.code, 0, 1, c.flags}), 0);
        rec(0)[6] = c.want_x;
        rec(0)[7] = c.want_y;
        pinta_scroll(0);   // the frame's move, then the picture
        EXPECT_EQ(rec(0)[6], c.got_x);
        EXPECT_EQ(rec(0)[7], c.got_y);
        call("stop_scroll", {0});
    }
}

TEST_F(ScrollTest, OneGraphicWrapsAcrossAndClampsDown)
{
    // An "F" narrower than the window (so it repeats across) but taller.
    const int32_t f = make_art({"12345", "6....", "789..", "a...."});
    set_region(1, 2, 1, 7, 3);
    ASSERT_EQ(call("start_scroll", {0, 0, f, 0, 1, 0}), 0);
    clear_screen_buffer();
    pinta_scroll(0);
    EXPECT_EQ(screen_art(2, 1, 7, 3), (std::vector<std::string>{"1234512", "6....6.", "789..78"}));
    rec(0)[6] = 3;
    rec(0)[7] = 1;
    pinta_scroll(0);
    EXPECT_EQ(screen_art(2, 1, 7, 3), (std::vector<std::string>{"..6....", "..789..", "..a...."}));
    rec(0)[6] = -2;   // the same columns from the other side
    rec(0)[7] = 5;    // clamped to the last row that fits
    pinta_scroll(0);
    EXPECT_EQ(screen_art(2, 1, 7, 3), (std::vector<std::string>{"..6....", "..789..", "..a...."}));
    EXPECT_EQ(rec(0)[6], -2);
    EXPECT_EQ(rec(0)[7], 1);
    // Outside the window nothing was drawn.
    EXPECT_EQ(screen_art(1, 0, 9, 5)[0], ".........");
    EXPECT_EQ(screen_art(1, 0, 9, 5)[4], ".........");
}

TEST_F(ScrollTest, TwoGraphicsShowTheBackThroughTheFront)
{
    const int32_t f = make_art({"12345", "6....", "789..", "a...."});
    const int32_t back = make_art({"bc", "de"});
    set_region(1, 0, 0, 5, 4);
    ASSERT_EQ(call("start_scroll", {0, 0, f, back, 1, 0}), 0);
    pinta_scroll(0);
    EXPECT_EQ(screen_art(0, 0, 5, 4), (std::vector<std::string>{"12345", "6eded", "789cb", "aeded"}));
    rec(0)[8] = 1;
    rec(0)[9] = 1;
    pinta_scroll(0);
    EXPECT_EQ(screen_art(0, 0, 5, 4), (std::vector<std::string>{"12345", "6bcbc", "789de", "abcbc"}));
    // The same graphic alone is opaque: its 0 pixels are colour 0.
    call("stop_scroll", {0});
    std::memset(copia, 9, 20);
    ASSERT_EQ(call("start_scroll", {0, 0, 0, f, 1, 0}), 0);
    pinta_scroll(0);
    EXPECT_EQ(screen_art(0, 0, 5, 2), (std::vector<std::string>{"12345", "6...."}));
}

TEST_F(ScrollTest, RefreshShowsChangedPixels)
{
    const int32_t map = make_art({"1111", "1111"});
    set_region(1, 0, 0, 4, 2);
    ASSERT_EQ(call("start_scroll", {0, 0, map, 0, 1, 0}), 0);
    gr_pixels(g[0].grf[map])[1] = 7;
    pinta_scroll(0);
    EXPECT_EQ(screen_art(0, 0, 4, 1)[0], "1111");   // the ring still holds the old pixels
    call("refresh_scroll", {0});
    pinta_scroll(0);
    EXPECT_EQ(screen_art(0, 0, 4, 1)[0], "1711");
}

TEST_F(ScrollTest, CameraFollowing)
{
    // A wrapping plane, so that no edge stops it.
    const int32_t front = make_map(64, 64, std::vector<uint8_t>(64 * 64, 1));
    const int32_t back = make_map(64, 64, std::vector<uint8_t>(64 * 64, 2));
    set_region(1, 0, 0, 200, 100);
    set_region(4, 90, 40, 20, 20);    // region1: free box
    set_region(5, 10, 5, 180, 90);    // region2
    const int32_t cam = add_process(100, 50);
    int32_t* r = rec(0);
    ASSERT_EQ(call("start_scroll", {0, 0, front, back, 1, 15}), 0);
    r[1] = cam;

    // Centred (region1 -1): fg = camera - half the window, every frame.
    for (const int32_t cx : {100, 350, -77}) {
        mem[cam + x] = cx;
        mem[cam + y] = cx / 2;
        call("move_scroll", {0});
        EXPECT_EQ(r[6], cx - 100) << cx;
        EXPECT_EQ(r[7], cx / 2 - 50) << cx;
    }
    // Coordinates in tenths of a pixel.
    mem[cam + resolution] = 10;
    mem[cam + x] = 3000;
    call("move_scroll", {0});
    EXPECT_EQ(r[6], 200);
    mem[cam + resolution] = 0;

    // region1 and region2 with speed 4: inside region2 at most 4 a frame,
    // past it at once by the whole overshoot.
    call("start_scroll", {0, 0, front, back, 1, 15});   // back to (0, 0)
    r[6] = r[7] = r[8] = r[9] = 0;
    r[1] = cam;
    r[3] = 4;
    r[4] = 4;
    r[5] = 5;
    mem[cam + x] = 100;
    mem[cam + y] = 50;
    call("move_scroll", {0});
    EXPECT_EQ(r[6], 0);
    mem[cam + x] = 180;
    call("move_scroll", {0});
    EXPECT_EQ(r[6], 4);
    call("move_scroll", {0});
    EXPECT_EQ(r[6], 8);
    mem[cam + x] = 258;   // window position 250, past region2's right (190)
    call("move_scroll", {0});
    EXPECT_EQ(r[6], 69);

    // The background follows at 100 / ratio of the front's movement.
    struct Ratio {
        int32_t ratio, back_moved;
    };
    for (const Ratio& c : {Ratio{200, 20}, Ratio{0, 0}, Ratio{50, 80}, Ratio{-100, -40}}) {
        SCOPED_TRACE(c.ratio);
        r[2] = c.ratio;
        r[3] = 0;
        r[4] = r[5] = -1;
        mem[cam + x] = r[6] + 100;   // centred: no move
        call("move_scroll", {0});
        const int32_t back_before = r[8];
        mem[cam + x] += 40;
        call("move_scroll", {0});
        EXPECT_EQ(r[8] - back_before, c.back_moved);
    }

    // A camera whose process died is not followed, although its block still
    // names it until reused; neither is a killed one nor a cell inside a block.
    const int32_t before = r[6];
    mem[cam + status] = status_killed;
    mem[cam + x] += 30;
    call("move_scroll", {0});
    EXPECT_EQ(r[6], before);
    mem[cam + status] = status_alive;
    elimina_proceso(cam);
    EXPECT_EQ(mem[cam + self_id], cam);
    call("move_scroll", {0});
    EXPECT_EQ(r[6], before);
    mem[cam + 1] = cam + 1;
    r[1] = cam + 1;
    call("move_scroll", {0});
    EXPECT_EQ(r[6], before);
    // Far camera positions do not overflow (the sanitizer build checks).
    const int32_t far = add_process(INT32_MIN, INT32_MAX);
    r[1] = far;
    call("move_scroll", {0});
    EXPECT_EQ(r[6], -kFarPosition);
    EXPECT_EQ(r[7], kFarPosition);
}

TEST_F(ScrollTest, PlaneProcessesDrawInDepthOrderInsideTheWindow)
{
    const int32_t ground = make_map(50, 50, std::vector<uint8_t>(2500, 1));
    const int32_t dot = make_art({"55", "55"});
    const int32_t dot6 = make_art({"66", "66"});
    set_region(1, 10, 10, 20, 10);
    ASSERT_EQ(call("start_scroll", {0, 0, ground, 0, 1, 0}), 0);
    rec(0)[6] = 5;
    rec(0)[7] = 2;
    auto sprite = [&](int32_t px, int32_t py, int32_t code, int32_t depth, int32_t mask) {
        const int32_t q = add_process(px, py);
        mem[q + coord_type] = 1;
        mem[q + graphic] = code;
        mem[q + size] = 100;
        mem[q + z] = depth;
        mem[q + plane_mask] = mask;
        return q;
    };
    const int32_t a = sprite(8, 4, dot, 0, 0);     // screen (13, 12)
    const int32_t b = sprite(9, 4, dot6, 0, 1);    // equal depth, later block: on top
    const int32_t hidden = sprite(12, 6, dot6, 0, 8);   // plane 3 only
    const int32_t cut = sprite(4, 2, dot, 0, 0);   // half outside the window's left and top
    clear_screen_buffer();
    pinta_scroll(0);
    EXPECT_EQ(screen_art(9, 9, 8, 6), (std::vector<std::string>{
                                          "........",
                                          ".5111111",   // the cut sprite: its right half
                                          ".5111111",
                                          ".1115661",
                                          ".1115661",
                                          ".1111111",
                                      }));
    EXPECT_EQ(mem[a + plane_done], 1);
    EXPECT_EQ(mem[b + plane_done], 1);
    EXPECT_EQ(mem[hidden + plane_done], 0);
    EXPECT_EQ(mem[cut + plane_done], 1);

    // Stopping plane 3 (never started) removes the process only plane 3
    // shows, not those plane 0 shows, nor screen processes.
    call("stop_scroll", {3});
    EXPECT_EQ(mem[hidden + status], status_free);
    EXPECT_EQ(mem[a + status], status_alive);
    EXPECT_EQ(mem[id_start + status], status_alive);
    call("stop_scroll", {0});
    EXPECT_EQ(mem[a + status], status_free);
    EXPECT_EQ(mem[b + status], status_free);
}

TEST_F(ScrollTest, ReleasedGraphicsStopThePlane)
{
    set_region(1, 0, 0, 16, 8);
    struct Case {
        const char* name;
        bool release_back;
        bool through_file;   // unload_fpg of file 0 rather than unload_map/pcx
    };
    for (const Case& c : {Case{"front by map code", false, false}, Case{"back by map code", true, false},
                          Case{"front by unload_fpg(0)", false, true}}) {
        SCOPED_TRACE(c.name);
        const int32_t front = make_map(20, 20, std::vector<uint8_t>(400, 1));
        const int32_t back = make_map(20, 20, std::vector<uint8_t>(400, 2));
        int32_t code = front;
        if (c.through_file) {
            g[0].grf[5] = g[0].grf[front];   // a graphic of the FPG codes of file 0
            code = 5;
        }
        ASSERT_EQ(call("start_scroll", {1, 0, code, back, 1, 0}), 0);
        rec(1)[6] = 3;
        pinta_scroll(1);
        if (c.through_file)
            call_ignoring(109, "unload_fpg", {0});   // no FPG in entry 0: error 109, codes 1..999 cleared
        else
            call("unload_map/pcx", {c.release_back ? back : front});
        EXPECT_FALSE(plane_runs(1));
        EXPECT_EQ(rec(1)[6], 0);
        pinta_scroll(1);   // nothing left to read
        call("refresh_scroll", {1});
        call("unload_map/pcx", {front});
        call("unload_map/pcx", {back});
    }
    // Releasing a graphic the plane does not show leaves it running.
    const int32_t front = make_map(20, 20, std::vector<uint8_t>(400, 1));
    const int32_t other = make_map(20, 20, std::vector<uint8_t>(400, 1));
    ASSERT_EQ(call("start_scroll", {1, 0, front, 0, 1, 0}), 0);
    call("unload_map/pcx", {other});
    EXPECT_TRUE(plane_runs(1));
}

TEST_F(ScrollTest, ASmallerScreenStopsPlanesAndCutsNewWindows)
{
    const int32_t map = make_map(400, 300, std::vector<uint8_t>(400 * 300, 4));
    set_region(5, 0, 0, 320, 200);
    ASSERT_EQ(call("start_scroll", {0, 0, map, 0, 5, 0}), 0);
    rec(0)[6] = 10;
    pinta_scroll(0);
    EXPECT_TRUE(scroll0_fills_screen());
    ASSERT_EQ(call("set_mode", {160100}), 0);
    EXPECT_FALSE(plane_runs(0));
    EXPECT_EQ(rec(0)[6], 0);
    // Region 5 survives the mode change and reaches past the new screen.
    ASSERT_EQ(call("start_scroll", {0, 0, map, 0, 5, 0}), 0);
    EXPECT_EQ(iscroll[0].win_w, 160);
    EXPECT_EQ(iscroll[0].win_h, 100);
    EXPECT_TRUE(scroll0_fills_screen());
    rec(0)[6] = 7;
    rec(0)[7] = 300;
    pinta_scroll(0);   // writes 160 x 100 pixels only (the sanitizer build checks)
    EXPECT_EQ(copia[160 * 100 - 1], 4);
    set_region(6, 100, 50, 100, 100);
    ASSERT_EQ(call("start_scroll", {1, 0, map, 0, 6, 0}), 0);
    EXPECT_EQ(iscroll[1].win_w, 60);
    EXPECT_EQ(iscroll[1].win_h, 50);
    set_region(7, 0, 0, 100, 100);
    call("start_scroll", {0, 0, map, 0, 7, 0});
    EXPECT_FALSE(scroll0_fills_screen());
}
