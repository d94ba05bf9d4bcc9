// Direction tables in the frame composition: the entry chosen for the
// process's angle, a negative entry drawn mirrored, the cells rewritten, the
// graphic never turned, and the counts that draw nothing.
//
// The four graphics are 2 x 1, "c ." with colours 10..13, centre (1, 0), so
// at (5, 5) a plain one puts its colour at (4, 5) and a mirrored one at
// (6, 5); a turned one would stand upright.
#include <gtest/gtest.h>

#include "lib/builtin_fixture.h"
#include "render/frame.h"
#include "video/screen.h"
#include "vm/layout.h"
#include "vm/processes.h"

using namespace layout;

namespace {

class Directions : public BuiltinFixture {
public:
    static constexpr int32_t kTable = 6000;
    int32_t codes[4] = {};
    void SetUp() override
    {
        BuiltinFixture::SetUp();
        vga_an = 16;
        vga_al = 12;
        alloc_screen_buffers();
        init_regions();
        mem[restore_type] = 1;
        old_restore_type = 1;
        for (int k = 0; k < 4; ++k) {
            codes[k] = call("new_map", {2, 1, 1, 0, 10 + k});
            call("map_put_pixel", {0, codes[k], 1, 0, 0});
        }
        mem[kTable] = 4;
        mem[kTable + 1] = codes[0];
        mem[kTable + 2] = -codes[1];
        mem[kTable + 3] = codes[2];
        mem[kTable + 4] = codes[3];
    }
    static uint8_t at(int32_t x, int32_t y) { return copia[y * vga_an + x]; }
};

}  // namespace

TEST_F(Directions, EntryMirrorAndCells)
{
    struct Case {
        const char* name;
        int32_t angle, flags, count;
        int entry;          // 0..3, -1: nothing drawn
        bool mirrored;
        int32_t angle_after, flags_after;
    };
    const Case cases[] = {
        {"angle 0", 0, 0, 4, 0, false, 0, 0},
        {"44999: still the first direction", 44999, 0, 4, 0, false, 44999, 0},
        {"45000: the second, a negative entry, mirrored", 45000, 0, 4, 1, true, 45000, 1},
        {"90000", 90000, 0, 4, 1, true, 90000, 1},
        {"180000", 180000, 0, 4, 2, false, 180000, 0},
        {"315000 wraps to the first", 315000, 0, 4, 0, false, 315000, 0},
        {"-90000 is rewritten to 270000", -90000, 0, 4, 3, false, 270000, 0},
        {"720000 + 180000", 900000, 0, 4, 2, false, 180000, 0},
        // Bit 0 and the bits from 8 up are cleared; bits 1..7 kept.
        {"flags: a set mirror bit is cleared for a positive entry", 0, 0x301, 4, 0, false, 0, 0},
        {"flags: bit 1 (vertical mirror) is kept", 90000, 2, 4, 1, true, 90000, 3},
        {"count 0 draws nothing", 0, 0, 0, -1, false, 0, 0},
        {"count 257 draws nothing", 0, 0, 257, -1, false, 0, 0},
        {"count 1: every angle the first entry", 200000, 0, 1, 0, false, 200000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mem[kTable] = c.count;
        const int32_t p = add_process(5, 5);
        mem[p + file] = 0;
        mem[p + graphic] = 0;
        mem[p + size] = 100;
        mem[p + angle] = c.angle;
        mem[p + flags] = c.flags;
        mem[p + direction_table] = kTable;
        compose_frame();
        int drawn = 0;
        for (int32_t k = 0; k < vga_an * vga_al; ++k) drawn += copia[k] != 0;
        if (c.entry < 0) {
            EXPECT_EQ(drawn, 0);
            EXPECT_EQ(mem[p + graphic], 0);
        } else {
            const int32_t colour = 10 + c.entry;
            EXPECT_EQ(drawn, 1);
            EXPECT_EQ(at(c.mirrored ? 6 : 4, 5), colour);   // one row: a vertical mirror leaves it
            EXPECT_EQ(mem[p + graphic], codes[c.entry]);
            EXPECT_EQ(mem[p + angle], c.angle_after);
            EXPECT_EQ(mem[p + flags], c.flags_after);
            // The box registered for the next restore is the unturned one.
            EXPECT_EQ(mem[p + box_x0], c.mirrored ? 5 : 4);
            EXPECT_EQ(mem[p + box_x1], c.mirrored ? 6 : 5);
            EXPECT_EQ(mem[p + box_y0], 5);
            EXPECT_EQ(mem[p + box_y1], 5);
        }
        mem[p + status] = status_free;
        id_end = p - iloc_len;
        --processes;
    }
}
