#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "lib/builtin_fixture.h"
#include "render/frame.h"
#include "run/frame_loop.h"
#include "vm/layout.h"
#include "vm/memory.h"
#include "vm/processes.h"

using namespace layout;

using FrameTest = BuiltinFixture;

TEST_F(FrameTest, ProcessesAreDrawnDeepestFirstAndEqualDepthsInBlockOrder)
{
    // Blocks after main, with their depth, status and coordinate kind.
    // `done`: the block had its turn in the draw order (drawn, or nothing to draw).
    struct Block {
        int32_t z, st, coords, graphic_code;
        bool done;
    };
    const Block blocks[] = {
        {5, status_alive, 0, 1, true},   {9, status_alive, 0, 1, true},     {5, status_frozen, 0, 1, true},
        {9, status_alive, 0, 1, true},   {20, status_asleep, 0, 1, false},  {20, status_killed, 0, 1, false},
        {-3, status_alive, 0, 1, true},  {7, status_alive, 1, 1, false},    {INT32_MIN, status_alive, 0, 1, false},
        {INT32_MAX, status_alive, 0, 1, true},
        {12, status_alive, 0, 0, true},   // nothing to draw: its turn, no sprite
    };
    mem[id_start + z] = 6;
    mem[id_start + graphic] = 1;
    std::vector<int32_t> ids;
    for (const Block& b : blocks) {
        const int32_t p = id_end + iloc_len;
        id_end = p;
        ++processes;
        mem[p + self_id] = p;
        mem[p + status] = b.st;
        mem[p + z] = b.z;
        mem[p + coord_type] = b.coords;
        mem[p + graphic] = b.graphic_code;
        ids.push_back(p);
    }
    // Expected: INT32_MAX, the two 9s in block order, main (6), the 5s in
    // block order, then -3.
    const std::vector<int32_t> expected = {ids[9], ids[1], ids[3], id_start, ids[0], ids[2], ids[6]};
    std::vector<int32_t> drawn;
    int32_t n = 0;
    const DrawItem* items = draw_order(&n);
    for (int32_t i = 0; i < n; ++i)
        if (items[i].layer == Layer::process) drawn.push_back(items[i].index);
    EXPECT_EQ(drawn, expected);
    frame_end();
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(mem[ids[i] + frame_done], blocks[i].done ? 1 : 0) << "block " << i;
}
