// The rasterizer against small pictures (text grids: '.' is colour 0, a
// digit or letter the colour), drawn into a 10 x 8 target. The test sprite
// is 4 x 3 and asymmetric, so a mirror or a swapped axis shows:
//   1 2 . 3
//   4 5 6 .
//   7 . 8 9
// with its centre at (2, 1) (no control points).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/sprite.h"
#include "support/vm_fixture.h"
#include "video/colors.h"
#include "video/screen.h"

namespace {

constexpr int kW = 10, kH = 8;
const uint8_t kSprite[12] = {1, 2, 0, 3, 4, 5, 6, 0, 7, 0, 8, 9};

using Grid = std::vector<std::string>;

char pixel_char(uint8_t v)
{
    return v == 0 ? '.' : v < 10 ? static_cast<char>('0' + v) : static_cast<char>('a' + (v - 10) % 26);
}

Grid grid_of(const uint8_t* t)
{
    Grid g;
    for (int y = 0; y < kH; ++y) {
        std::string row;
        for (int x = 0; x < kW; ++x) row += pixel_char(t[y * kW + x]);
        g.push_back(row);
    }
    return g;
}

struct DrawCase {
    const char* name;
    int32_t x, y, angle, size, flags;
    int32_t clip[4];   // x0, y0, x1, y1
    Grid expected;
    int32_t box[4];    // x0s, y0s, x1s, y1s
};

class SpriteTest : public VmFixture {
protected:
    uint8_t target[kW * kH] = {};
    uint8_t* saved = nullptr;
    int32_t saved_an = 0, saved_al = 0;
    void SetUp() override
    {
        VmFixture::SetUp();
        saved = copia;
        saved_an = vga_an;
        saved_al = vga_al;
        copia = target;
        vga_an = kW;
        vga_al = kH;
    }
    void TearDown() override
    {
        copia = saved;
        vga_an = saved_an;
        vga_al = saved_al;
        VmFixture::TearDown();
    }
    Grid draw(const DrawCase& c)
    {
        std::memset(target, 0, sizeof target);
        clipx0 = c.clip[0];
        clipy0 = c.clip[1];
        clipx1 = c.clip[2];
        clipy1 = c.clip[3];
        sp_draw(kSprite, c.x, c.y, 4, 3, 2, 1, c.angle, c.size, c.flags);
        return grid_of(target);
    }
};

#define WHOLE {0, 0, kW, kH}

const DrawCase kCases[] = {
    {"plain", 4, 3, 0, 100, 0, WHOLE,
     {"..........", "..........", "..12.3....", "..456.....", "..7.89....", "..........", "..........", ".........."},
     {2, 2, 5, 4}},
    {"horizontal mirror", 4, 3, 0, 100, 1, WHOLE,
     {"..........", "..........", "...3.21...", "....654...", "...98.7...", "..........", "..........", ".........."},
     {3, 2, 6, 4}},
    {"vertical mirror", 4, 3, 0, 100, 2, WHOLE,
     {"..........", "..........", "..7.89....", "..456.....", "..12.3....", "..........", "..........", ".........."},
     {2, 2, 5, 4}},
    {"both mirrors", 4, 3, 0, 100, 3, WHOLE,
     {"..........", "..........", "...98.7...", "....654...", "...3.21...", "..........", "..........", ".........."},
     {3, 2, 6, 4}},
    {"clipped at the left edge", 1, 3, 0, 100, 0, WHOLE,
     {"..........", "..........", "2.3.......", "56........", ".89.......", "..........", "..........", ".........."},
     {-1, 2, 2, 4}},
    {"clipped at the right edge, mirrored", 9, 3, 0, 100, 1, WHOLE,
     {"..........", "..........", "........3.", ".........6", "........98", "..........", "..........", ".........."},
     {8, 2, 11, 4}},
    {"clipped at the top edge", 4, 0, 0, 100, 0, WHOLE,
     {"..456.....", "..7.89....", "..........", "..........", "..........", "..........", "..........", ".........."},
     {2, -1, 5, 1}},
    {"clipped at the bottom edge", 4, 7, 0, 100, 0, WHOLE,
     {"..........", "..........", "..........", "..........", "..........", "..........", "..12.3....", "..456....."},
     {2, 6, 5, 8}},
    {"clipped by a region", 4, 3, 0, 100, 0, {3, 3, 5, 5},
     {"..........", "..........", "..........", "...56.....", "....8.....", "..........", "..........", ".........."},
     {2, 2, 5, 4}},
    {"wholly outside", 40, 3, 0, 100, 0, WHOLE,
     {"..........", "..........", "..........", "..........", "..........", "..........", "..........", ".........."},
     {38, 2, 41, 4}},
    {"scaled 50 %", 4, 3, 0, 50, 0, WHOLE,
     {"..........", "..........", "..........", "...1......", "..........", "..........", "..........", ".........."},
     {3, 3, 4, 3}},
    {"scaled 150 %", 4, 3, 0, 150, 0, WHOLE,
     {"..........", "..........", ".1122.3...", ".1122.3...", ".44556....", ".77..89...", "..........", ".........."},
     {1, 2, 6, 5}},
    {"scaled 300 %, clipped on the left and below", 4, 3, 0, 300, 0, WHOLE,
     {"11222...33", "11222...33", "11222...33", "11222...33", "44555666..", "44555666..", "44555666..", "77...88899"},
     {-2, 0, 9, 8}},
    {"scaled 150 %, mirrored", 4, 3, 0, 150, 1, WHOLE,
     {"..........", "..........", "...33..21.", "...33..21.", ".....6654.", "...9988.7.", "..........", ".........."},
     {3, 2, 8, 5}},
    // Rotation: a full turn is the plain picture again (the corners that
    // the single-precision turn leaves a hair short of a whole pixel are
    // not truncated a pixel inward); a quarter turn at 100 % puts the former
    // right column (3 . 9) on top and the left one (1 4 7) at the bottom.
    // The boxes are the corners worked out independently.
    {"rotated 360000: the rotation path, not the unscaled one", 4, 3, 360000, 100, 0, WHOLE,
     {"..........", "..........", "..12.3....", "..456.....", "..7.89....", "..........", "..........", ".........."},
     {2, 2, 5, 4}},
    {"rotated 90000", 4, 3, 90000, 100, 0, WHOLE,
     {"..........", "..........", "...3.9....", "....68....", "...25.....", "...147....", "..........", ".........."},
     {3, 2, 5, 5}},
    {"rotated 30000", 4, 3, 30000, 100, 0, WHOLE,
     {"..........", "..........", "..........", "..1269....", "..........", "..........", "..........", ".........."},
     {2, 2, 5, 4}},
    // A quarter turn at 200 %: corners (2, 8) (2, 2) (6, 2) (6, 8); the last
    // row has both walkers on one corner and draws nothing.
    {"rotated 90000, 200 %", 4, 4, 90000, 200, 0, WHOLE,
     {"..........", "..........", "..33.99...", "..33.99...", "....688...", "....688...", "..225.....", "..11477..."},
     {2, 2, 6, 8}},
    {"rotated 90000, 200 %, clipped by a region: the texture is not shifted", 4, 4, 90000, 200, 0, {4, 0, kW, 7},
     {"..........", "..........", ".....99...", ".....99...", "....688...", "....688...", "....5.....", ".........."},
     {2, 2, 6, 8}},
};

}  // namespace

TEST_F(SpriteTest, PicturesAndBoxes)
{
    for (const DrawCase& c : kCases) {
        EXPECT_EQ(draw(c), c.expected) << c.name;
        EXPECT_EQ((std::vector<int32_t>{x0s, y0s, x1s, y1s}), (std::vector<int32_t>(c.box, c.box + 4))) << c.name;
    }
}

// Translucent drawing visits exactly the pixels of the opaque drawing, with
// the same sampling, and writes ghost[s * 256 + d]. The test table puts s in
// the high and d in the low four bits, so a swapped index shows; its row 0
// leaves the target as it is, as a real table's does.
TEST_F(SpriteTest, TranslucentThroughTheTable)
{
    if (!ghost) alloc_ghost();
    ghost_ready();   // the test's table is not replaced by the build at first use
    for (int s = 0; s < 256; ++s)
        for (int d = 0; d < 256; ++d) ghost[s * 256 + d] = static_cast<uint8_t>((s * 16 + d) & 0xFF);
    const auto background = [](int i) { return static_cast<uint8_t>(1 + (i % kW + i / kW) % 3); };
    for (const DrawCase& c : kCases) {
        SCOPED_TRACE(c.name);
        draw(c);
        const std::vector<uint8_t> opaque(target, target + kW * kH);
        for (int i = 0; i < kW * kH; ++i) target[i] = background(i);
        clipx0 = c.clip[0];
        clipy0 = c.clip[1];
        clipx1 = c.clip[2];
        clipy1 = c.clip[3];
        sp_draw(kSprite, c.x, c.y, 4, 3, 2, 1, c.angle, c.size, c.flags | 4);
        for (int i = 0; i < kW * kH; ++i)
            EXPECT_EQ(target[i], static_cast<uint8_t>(opaque[i] * 16 + background(i))) << "pixel " << i % kW << ", " << i / kW;
    }
}
