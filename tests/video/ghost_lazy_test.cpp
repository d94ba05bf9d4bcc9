// The translucency table is built when first needed after a palette change:
// every reader must still see exactly the table that building it at the
// change would have given.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "lib/builtin_fixture.h"
#include "scene/draw.h"
#include "video/colors.h"

namespace {

std::vector<uint8_t> table()
{
    return std::vector<uint8_t>(ghost, ghost + 65536);
}

// The table built at once for `pal`, as a palette change used to build it.
std::vector<uint8_t> built_at_once(const uint8_t* pal)
{
    std::memcpy(paleta, pal, 768);
    init_ghost();
    crear_ghost();
    return table();
}

}  // namespace

using GhostLazy = BuiltinFixture;   // start-up done with the system palette

TEST_F(GhostLazy, EveryReaderSeesTheTableOfThePaletteInUse)
{
    // Two more palettes: reds and greens swapped, and every colour darker.
    uint8_t swapped[768], dark[768];
    for (int c = 0; c < 256; ++c) {
        swapped[3 * c] = system_dac[3 * c + 1];
        swapped[3 * c + 1] = system_dac[3 * c];
        swapped[3 * c + 2] = system_dac[3 * c + 2];
        for (int k = 0; k < 3; ++k) dark[3 * c + k] = static_cast<uint8_t>(system_dac[3 * c + k] / 2);
    }
    const uint8_t* palettes[] = {swapped, dark, system_dac};
    std::vector<uint8_t> expected[3];
    for (int i = 0; i < 3; ++i) expected[i] = built_at_once(palettes[i]);
    ASSERT_NE(expected[0], expected[1]);
    ASSERT_NE(expected[1], expected[2]);

    const int32_t sprite = call("new_map", {6, 4, 0, 0, 9});
    const int32_t canvas = call("new_map", {20, 20, 0, 0, 3});
    ASSERT_GT(sprite, 0);
    ASSERT_GT(canvas, 0);
    struct Reader {
        const char* what;
        std::function<void()> read;
    };
    const Reader readers[] = {
        {"a translucent sprite", [&] { call("xput", {0, sprite, 40, 40, 0, 100, 4, 0}); }},
        {"a translucent scaled sprite", [&] { call("xput", {0, sprite, 40, 40, 0, 250, 4, 0}); }},
        {"a translucent turned sprite", [&] { call("xput", {0, sprite, 40, 40, 30000, 100, 4, 0}); }},
        {"a translucent sprite into a graphic", [&] { call("map_xput", {0, canvas, sprite, 5, 5, 0, 100, 4}); }},
        {"a drawing's blend", [&] { blend_pixel(5, 20, 200); }},
    };
    int turn = 0;
    for (const Reader& r : readers) {
        for (int i = 0; i < 3; ++i, ++turn) {
            SCOPED_TRACE(std::string(r.what) + ", palette " + std::to_string(i));
            ghost_ready();
            const std::vector<uint8_t> before = table();
            std::memcpy(paleta, palettes[i], 768);
            nueva_paleta();
            // The change alone builds nothing (an FPG load no longer pays
            // for a table the game may never use) ...
            EXPECT_TRUE(table() == before);
            // ... not even when the palette is written to afterwards: the
            // table is the one of the palette the change adopted.
            if (turn % 2) paleta[3 * 17] ^= 0x1F;
            r.read();
            EXPECT_TRUE(table() == expected[i]);
            std::memcpy(paleta, palettes[i], 768);
        }
    }
}
