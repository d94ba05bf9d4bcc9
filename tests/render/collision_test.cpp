// collision against a table of placements. Graphics are built in memory:
// the caller's 4 x 3 sprite with a hole, and the candidate's 2 x 1 bar.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/graphic_table.h"
#include "lib/builtin_fixture.h"
#include "vm/layout.h"

using namespace layout;

namespace {

std::vector<std::vector<uint8_t>> store;

uint8_t* make_graphic(int32_t w, int32_t h, const std::vector<uint8_t>& pix, int cpx = -1, int cpy = 0)
{
    std::vector<uint8_t> b(64 + (cpx >= 0 ? 4 : 0) + pix.size(), 0);
    std::memcpy(&b[52], &w, 4);
    std::memcpy(&b[56], &h, 4);
    const int32_t n = cpx >= 0 ? 1 : 0;
    std::memcpy(&b[60], &n, 4);
    if (n) {
        const int16_t px = static_cast<int16_t>(cpx), py = static_cast<int16_t>(cpy);
        std::memcpy(&b[64], &px, 2);
        std::memcpy(&b[66], &py, 2);
    }
    std::memcpy(&b[64 + 4 * n], pix.data(), pix.size());
    store.push_back(b);
    return store.back().data();
}

}  // namespace

class CollisionTest : public BuiltinFixture {
protected:
    int32_t other = 0;
    void SetUp() override
    {
        BuiltinFixture::SetUp();
        store.clear();
        store.reserve(8);
        // Caller: 1 1 1 1 / 1 . . 1 / 1 1 1 1 ; centre (2, 1).
        g[0].grf[1000] = make_graphic(4, 3, {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1});
        // Candidate: a 2 x 1 bar "5 ." ; centre (1, 0).
        g[0].grf[1001] = make_graphic(2, 1, {5, 0});
        // The same bar with its control point far outside it.
        g[0].grf[1002] = make_graphic(2, 1, {5, 5}, 40, 0);
        int32_t* me = mem + id_start;
        me[x] = 10; me[y] = 10; me[file] = 0; me[graphic] = 1000; me[size] = 100; me[status] = status_alive;
        other = id_end + iloc_len;
        id_end = other;
        ++processes;
        int32_t* o = mem + other;
        o[self_id] = other; o[status] = status_alive; o[process_type] = 5; o[file] = 0; o[graphic] = 1001;
        o[size] = 100;
    }
    void TearDown() override
    {
        g[0].grf[1000] = g[0].grf[1001] = g[0].grf[1002] = nullptr;
        BuiltinFixture::TearDown();
    }
};

TEST_F(CollisionTest, Placements)
{
    struct Case {
        const char* name;
        int32_t cx, cy, cflags, cangle, cgraphic, cstatus;
        bool hits;
    };
    // Caller covers (8..11, 9..11) with its hole at (9..10, 10).
    const Case cases[] = {
        {"opaque pixel over opaque pixel", 9, 9, 0, 0, 1001, status_alive, true},
        {"only over the hole", 10, 10, 0, 0, 1001, status_alive, false},
        {"boxes touch at one column", 12, 9, 0, 0, 1001, status_alive, true},
        {"transparent half over the caller only", 8, 9, 0, 0, 1001, status_alive, false},
        {"mirrored: its pixel lands on the caller", 7, 9, 1, 0, 1001, status_alive, true},
        {"unmirrored at the same place misses", 7, 9, 0, 0, 1001, status_alive, false},
        {"frozen still collides", 9, 9, 0, 0, 1001, status_frozen, true},
        {"asleep does not", 9, 9, 0, 0, 1001, status_asleep, false},
        // Turned half a turn about a control point 40 pixels right of it,
        // placed at (-31, 9): the bar lands 39..40 pixels right of that, on
        // the caller's top row, while its position is 40 pixels away.
        {"rotated, centre far outside its graphic", -31, 9, 0, 180000, 1002, status_alive, true},
        {"rotated, centre far outside, elsewhere", -31, 30, 0, 180000, 1002, status_alive, false},
    };
    for (const Case& c : cases) {
        int32_t* o = mem + other;
        o[x] = c.cx; o[y] = c.cy; o[flags] = c.cflags; o[angle] = c.cangle; o[graphic] = c.cgraphic;
        o[status] = c.cstatus;
        mem[id_start + scan_cursor] = 0;
        EXPECT_EQ(call("collision", {5}), c.hits ? other : 0) << c.name;
    }
}

TEST_F(CollisionTest, SecondCallContinuesAndMousePointer)
{
    int32_t* o = mem + other;
    o[x] = 9; o[y] = 9;
    EXPECT_EQ(call("collision", {5}), other);
    EXPECT_EQ(call("collision", {5}), 0);   // the scan continues past it
    mem[id_start + scan_cursor] = 0;          // as a frame statement does
    EXPECT_EQ(call("collision", {5}), other);
    mem[id_start + scan_cursor] = 0;
    mem[mouse] = 8; mem[mouse + 1] = 9;       // an opaque pixel
    EXPECT_EQ(call("collision", {0}), id_start);
    mem[mouse] = 9; mem[mouse + 1] = 10;      // the hole
    EXPECT_EQ(call("collision", {0}), 0);
}
