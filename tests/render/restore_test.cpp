#include <gtest/gtest.h>

#include <cstring>

#include "lib/builtin_fixture.h"
#include "render/frame.h"
#include "video/screen.h"
#include "vm/layout.h"
#include "vm/memory.h"
#include "vm/processes.h"

using RestoreTest = BuiltinFixture;

// A rectangle registered over exactly the whole screen leaves no spans,
// only the whole-screen flag; the partial restore must then restore it all
// (otherwise a full-screen sprite would never be erased).
TEST_F(RestoreTest, WholeScreenRectangleRestoresEverything)
{
    const size_t bytes = static_cast<size_t>(vga_an) * static_cast<size_t>(vga_al);
    std::memset(copia2, 7, bytes);
    std::memset(copia, 9, bytes);
    mem[layout::restore_type] = 0;
    old_restore_type = 0;
    init_volcado();
    volcado_parcial(0, 0, vga_an, vga_al);
    compose_frame();
    EXPECT_EQ(copia[0], 7);
    EXPECT_EQ(copia[bytes - 1], 7);
    EXPECT_EQ(copia[bytes / 2], 7);
}
