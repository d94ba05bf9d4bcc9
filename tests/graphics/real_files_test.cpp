// Graphic files of real packages through the loaders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics_fixture.h"
#include "support/packaged.h"

using RealGraphics = GraphicsFixture;

TEST_F(RealGraphics, PcxWithAStrayPacketGetsTheSamePaletteFromBothLoaders)
{
    // heroes-data's erase.pcx: a stray packet stands between the picture
    // and the palette's mark; its palette's first colour is black.
    const Bytes file = packaged_file("/usr/share/games/heroes/pics/erase.pcx", "heroes-data");
    ASSERT_GE(file.size(), 128u + 769u);
    ASSERT_EQ(file[file.size() - 769], 12);
    write_file("erase.pcx", file);
    Bytes tail(768);
    for (size_t k = 0; k < 768; ++k) tail[k] = file[file.size() - 768 + k] >> 2;
    EXPECT_EQ(call("load_pal", {str(kName, "erase.pcx")}), 1);
    EXPECT_EQ(current_palette(), tail);
    std::memset(paleta, 0x3F, 768);
    paleta_cargada = 0;
    const int32_t code = call("load_map/pcx", {str(kName, "erase.pcx")});
    ASSERT_GT(code, 0);
    EXPECT_EQ(current_palette(), tail);
    EXPECT_EQ(Bytes(paleta, paleta + 3), (Bytes{0, 0, 0}));
    const int32_t w = (file[8] | file[9] << 8) - (file[4] | file[5] << 8) + 1;
    EXPECT_EQ(gr_width(g[0].grf[code]), w);
}
