// The translucency table: built when first needed after a palette change,
// every reader must still see exactly the table that building it at the
// change would have given; and with the fuzzing switch that keeps the table
// between start-ups, the table must still be the one built for the palette
// in use.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lib/builtin_fixture.h"
#include "scene/draw.h"
#include "video/colors.h"
#include "video/screen.h"

namespace {

struct ReuseOn {
    ReuseOn() { ghost_reuse = true; }
    ~ReuseOn() { ghost_reuse = false; }
};

std::vector<uint8_t> table()
{
    return std::vector<uint8_t>(ghost, ghost + 65536);
}

// The table built from scratch for the palette now in `paleta`.
std::vector<uint8_t> fresh_table()
{
    init_ghost();
    crear_ghost();
    return table();
}

}  // namespace

using GhostReuse = BuiltinFixture;   // start-up done with the system palette

TEST_F(GhostReuse, TheKeptTableIsAlwaysTheOneOfThePaletteInUse)
{
    const ReuseOn reuse;
    const std::vector<uint8_t> system = fresh_table();
    // Another palette: reds and greens swapped.
    uint8_t other[768];
    for (int c = 0; c < 256; ++c) {
        other[3 * c] = system_dac[3 * c + 1];
        other[3 * c + 1] = system_dac[3 * c];
        other[3 * c + 2] = system_dac[3 * c + 2];
    }
    std::memcpy(paleta, other, sizeof other);
    const std::vector<uint8_t> swapped = fresh_table();
    ASSERT_NE(swapped, system);
    struct Step {
        const char* what;
        const uint8_t* palette;
        bool start_up;   // a new start-up (table kept) before the palette change
        const std::vector<uint8_t>* expected;
    };
    const Step steps[] = {
        {"the system palette again", system_dac, false, &system},
        {"the other palette", other, false, &swapped},
        {"a start-up, then the other palette again", other, true, &swapped},
        {"a start-up, then the system palette", system_dac, true, &system},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.start_up) alloc_ghost();
        std::memcpy(paleta, s.palette, sizeof paleta);
        nueva_paleta();
        ghost_ready();
        EXPECT_TRUE(table() == *s.expected);
    }
}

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
    for (int i = 0; i < 3; ++i) {
        std::memcpy(paleta, palettes[i], 768);
        expected[i] = fresh_table();
    }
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
