// The fuzzing switch that keeps the translucency table between start-ups:
// with it on, the table must still be the one built for the palette in use.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/builtin_fixture.h"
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
