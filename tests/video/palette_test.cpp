// The palette pipeline, the colour tables, the dirty-span table, the PCX
// encoder and set_mode.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "graphics/pcx.h"
#include "lib/builtin_fixture.h"
#include "video/colors.h"
#include "render/frame.h"
#include "render/set_mode.h"
#include "run/frame_loop.h"
#include "video/screen.h"

namespace {

using RenderTest = BuiltinFixture;   // start-up done: system palette, font 0, buffers

int steps_to_reach(int32_t from, int32_t to, int32_t speed)
{
    now_dacout_r = now_dacout_g = now_dacout_b = from;
    dacout_r = dacout_g = dacout_b = to;
    dacout_speed = speed;
    int n = 0;
    while (now_dacout_r != to && n < 1000) {
        set_paleta();
        ++n;
    }
    return n;
}

TEST_F(RenderTest, FadeStepsAndTheirCount)
{
    struct Case {
        int32_t from, to, speed, steps;
    };
    const Case cases[] = {{64, 0, 8, 8}, {64, 0, 3, 22}, {0, 32, 4, 8}, {0, -64, 8, 8},
                          {64, 0, -8, 8}, {64, 0, 0x10008, 8}};   // |speed|, low 16 bits
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << " by " << c.speed);
        EXPECT_EQ(steps_to_reach(c.from, c.to, c.speed), c.steps);
        EXPECT_EQ(now_dacout_r, c.to);
    }
    EXPECT_EQ(steps_to_reach(64, 0, 0), 1000);   // a step of 0 never completes
    EXPECT_EQ(now_dacout_r, 64);
}

TEST_F(RenderTest, ShownPaletteArithmetic)
{
    std::memcpy(paleta, system_dac, sizeof paleta);
    struct Case {
        int32_t offset;
        int colour;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {0, 22, 63, 0, 0}, {64, 15, 0, 0, 0}, {32, 15, 31, 31, 31}, {-64, 0, 63, 63, 63},
        {-64, 16, 63, 63, 63}, {-10, 16, 20, 10, 10}, {10, 16, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " colour " << c.colour);
        now_dacout_r = now_dacout_g = now_dacout_b = dacout_r = dacout_g = dacout_b = c.offset;
        set_paleta();
        EXPECT_EQ(dac[3 * c.colour], c.r);
        EXPECT_EQ(dac[3 * c.colour + 1], c.g);
        EXPECT_EQ(dac[3 * c.colour + 2], c.b);
    }
    // A byte above 63 that a plug-in stored is shown as 63.
    paleta[0] = 200;
    now_dacout_r = dacout_r = 0;
    set_paleta();
    EXPECT_EQ(dac[0], 63);
}

TEST_F(RenderTest, FadeBuiltinsSetTargets)
{
    struct Case {
        int32_t r, g, b;
        int32_t tr, tg, tb;
    };
    const Case cases[] = {{100, 0, 200, 0, 64, -64}, {50, 50, 50, 32, 32, 32}, {-5, 300, 1, 64, -64, 64}};
    for (const Case& c : cases) {
        EXPECT_EQ(call("fade", {c.r, c.g, c.b, 4}), 0);
        EXPECT_EQ(dacout_r, c.tr);
        EXPECT_EQ(dacout_g, c.tg);
        EXPECT_EQ(dacout_b, c.tb);
        EXPECT_EQ(dacout_speed, 4);
    }
    // fade (100, 100, 100) while the offsets are already 0 leaves fade_active.
    now_dacout_r = now_dacout_g = now_dacout_b = 0;
    mem[layout::fade_active] = 0;
    call("fade", {100, 100, 100, 8});
    EXPECT_EQ(mem[layout::fade_active], 0);
    call("fade_off", {});
    EXPECT_EQ(mem[layout::fade_active], 1);
    EXPECT_EQ(dacout_r, 64);
    mem[layout::fade_active] = 0;
    call("fade_on", {});
    EXPECT_EQ(mem[layout::fade_active], 0);   // already at 0
    EXPECT_EQ(dacout_speed, 8);
}

TEST_F(RenderTest, FadeRunsOneStepPerComposedFrame)
{
    mem[layout::restore_type] = 1;
    call("fade", {50, 50, 50, 4});
    now_dacout_r = now_dacout_g = now_dacout_b = 0;
    int frames = 0;
    while (now_dacout_r != 32 && frames < 100) {
        frame_end();
        ++frames;
        EXPECT_EQ(mem[layout::fade_active], 1);
    }
    EXPECT_EQ(frames, 8);
    frame_end();
    EXPECT_EQ(mem[layout::fade_active], 0);
}

TEST_F(RenderTest, RollPaletteAndSetColor)
{
    struct Case {
        int32_t first, count, step;
        std::vector<std::pair<int, int>> moves;   // colour -> position
    };
    const Case cases[] = {
        {16, 8, 1, {{16, 17}, {22, 23}, {23, 16}}},
        {16, 8, -1, {{16, 23}, {17, 16}}},
        {250, 10, 1, {{250, 251}, {255, 250}, {249, 249}}},
        {-16, 8, 9, {{16, 17}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "roll_palette(" << c.first << ", " << c.count << ", " << c.step << ")");
        for (int i = 0; i < 256; ++i) paleta[3 * i] = static_cast<uint8_t>(i);
        activar_paleta = 0;
        EXPECT_EQ(call("roll_palette", {c.first, c.count, c.step}), c.first);
        for (auto [colour, to] : c.moves) EXPECT_EQ(paleta[3 * to], colour);
        EXPECT_EQ(activar_paleta, 1);
    }
    EXPECT_EQ(call("set_color", {300, 70, -5, 63}), 300);
    EXPECT_EQ(paleta[3 * 44], 6);
    EXPECT_EQ(paleta[3 * 44 + 1], 5);
    EXPECT_EQ(paleta[3 * 44 + 2], 63);
}

TEST_F(RenderTest, SystemFontRecolouredAfterStartUp)
{
    EXPECT_EQ(last_c1, 15);
    const uint8_t* px = system_font_pixels();
    // "A": top row .###.. -> edge after the last ink pixel of the row.
    const uint8_t* a = px + 48 * 'A';
    const uint8_t row0[6] = {0, 15, 15, 15, 240, 0};
    EXPECT_EQ(0, std::memcmp(a, row0, 6));
    const uint8_t packed_a[6] = {0x72, 0x28, 0xBE, 0x8A, 0x28, 0x80};
    EXPECT_EQ(0, std::memcmp(&_06x08[6 * 'A'], packed_a, 6));
    for (const int blank : {0, 32, 255})
        for (int i = 0; i < 6; ++i) EXPECT_EQ(_06x08[6 * blank + i], 0) << blank;
    for (int c = 33; c < 127; ++c) {
        int ink = 0;
        for (int i = 0; i < 6; ++i) ink += _06x08[6 * c + i] != 0;
        EXPECT_GT(ink, 0) << "printable " << c << " has a shape";
    }
    // find_color(63, 63, 63) now skips the ink colour 15.
    const int32_t white = call("find_color", {63, 63, 63});
    EXPECT_NE(white, 15);
    EXPECT_NE(white, 0);
    EXPECT_EQ(call("find_color", {-63, 127, 63 + 64}), white);   // made non-negative, low 6 bits
}

TEST_F(RenderTest, NuevaPaletaMovesTheInkToTheNewWhite)
{
    std::memcpy(paleta, system_dac, sizeof paleta);
    paleta[3 * 15] = paleta[3 * 15 + 1] = paleta[3 * 15 + 2] = 10;   // 15 is no longer white
    nueva_paleta();
    // The nearest to white is now 63 (56, 63, 63), tied with 175 (63, 63, 56):
    // the lower number wins.
    EXPECT_EQ(last_c1, 63);
    EXPECT_EQ(system_font_pixels()[48 * 'A' + 1], last_c1);
    EXPECT_EQ(palcrc, palette_checksum(paleta));
}

TEST_F(RenderTest, GhostTableProperties)
{
    ghost_ready();   // built when first needed
    for (int d = 0; d < 256; ++d) EXPECT_EQ(ghost[d], d);           // row 0 keeps the target
    for (int c = 0; c < 256; ++c) EXPECT_EQ(ghost[c * 256 + c], c);  // diagonal
    for (int s = 1; s < 256; ++s)
        for (int d = 1; d < 256; ++d)
            ASSERT_EQ(ghost[s * 256 + d], ghost[d * 256 + s]) << s << " " << d;
    // Column 0 keeps the mix with colour 0: 15 over 0 is (31, 31, 31).
    EXPECT_EQ(ghost[15 * 256 + 0], ghost_search(31, 31, 31));
    // White over black: (31, 31, 31). Its cube holds colours 7 (29, 29, 29)
    // and 6 (25, 25, 25), so only the diagonal neighbours below are searched
    // and colour 8 (33, 33, 33), as near as 7, is never examined.
    EXPECT_EQ(ghost[15 * 256 + 240], 7);
    // Pure red over pure green: (31, 31, 0) is colour 68 exactly.
    EXPECT_EQ(ghost[22 * 256 + 41], 68);
    // Equal distances: the cube lists hold the higher number first, so 251
    // (63, 0, 63) wins over 89 (63, 0, 63).
    EXPECT_EQ(ghost_search(63, 0, 63), 251);
    // Colour 0 may be chosen too, but 240 (0, 0, 0) comes first in the cube's
    // list and wins the tie.
    EXPECT_EQ(ghost_search(0, 0, 4), 240);
}

TEST(DirtySpans, MergeCases)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> spans;   // [a, b) registered in order on row 0
        int16_t x0, len0, x1, len1;
    };
    const Case cases[] = {
        {"one", {{10, 20}}, 10, 10, 0, 0},
        {"two apart", {{10, 20}, {40, 50}}, 10, 10, 40, 10},
        {"left of the first", {{40, 50}, {10, 20}}, 10, 10, 40, 10},
        {"touching joins", {{10, 20}, {20, 30}}, 10, 20, 0, 0},
        {"bridge joins all", {{10, 20}, {40, 50}, {15, 45}}, 10, 40, 0, 0},
        {"equal gap joins the left", {{10, 20}, {40, 50}, {21, 39}}, 10, 29, 40, 10},
        {"nearer the right", {{10, 20}, {40, 50}, {30, 38}}, 10, 10, 30, 20},
        {"inside the right", {{10, 20}, {40, 50}, {42, 44}}, 10, 10, 40, 10},
        {"past both", {{10, 20}, {40, 50}, {60, 70}}, 10, 10, 40, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init_volcado();
        for (auto [a, b] : c.spans) volcado_parcial(a, 0, b - a, 1);
        EXPECT_EQ(scan[0], c.x0);
        EXPECT_EQ(scan[1], c.len0);
        EXPECT_EQ(scan[2], c.x1);
        EXPECT_EQ(scan[3], c.len1);
    }
}

TEST(DirtySpans, ClippingAndWholeScreen)
{
    vga_an = 320;
    vga_al = 200;
    init_volcado();
    volcado_parcial(0, 0, 320, 200);
    EXPECT_EQ(volcado_completo, 1);
    for (int i = 0; i < kScanRows * 4; ++i) ASSERT_EQ(scan[i], 0);
    volcado_parcial(-5, 198, 10, 10);   // partly outside
    EXPECT_EQ(scan[198 * 4 + 0], 0);
    EXPECT_EQ(scan[198 * 4 + 1], 5);
    EXPECT_EQ(scan[199 * 4 + 1], 5);
    EXPECT_EQ(scan[197 * 4 + 1], 0);
    volcado_parcial(320, 0, 10, 10);   // wholly outside
    volcado_parcial(-20, 0, 10, 10);
    volcado_parcial(5, 5, 0, 10);
    for (int r = 0; r < 198; ++r) ASSERT_EQ(scan[r * 4 + 1], 0) << r;
    volcado_parcial(INT32_MAX - 5, 3, INT32_MAX, 1);   // huge values do not wrap
    volcado_parcial(-INT32_MAX, 3, INT32_MAX, 1);
    EXPECT_EQ(scan[3 * 4 + 1], 0);
    // restore copies exactly the spans.
    std::vector<uint8_t> dst(320 * 200, 0), src(320 * 200, 9);
    restore(dst.data(), src.data());
    EXPECT_EQ(dst[198 * 320 + 4], 9);
    EXPECT_EQ(dst[198 * 320 + 5], 0);
    EXPECT_EQ(dst[100 * 320 + 0], 0);
}

TEST(Pcx, EncodingRuns)
{
    struct Case {
        const char* name;
        int w, h;
        std::vector<uint8_t> pixels, encoded;
    };
    std::vector<uint8_t> hundred(100, 7);
    const Case cases[] = {
        {"single and run", 3, 1, {5, 5, 200}, {0xC2, 5, 0xC1, 200}},
        {"run of 63 then 37", 100, 1, hundred, {0xFF, 7, 0xE5, 7}},
        {"runs stop at the row's end", 2, 2, {9, 9, 9, 9}, {0xC2, 9, 0xC2, 9}},
        {"small single values stand alone", 3, 1, {0, 63, 64}, {0, 63, 0xC1, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out(2 * c.pixels.size());
        const size_t n = encode_pcx_pixels(c.pixels.data(), c.w, c.h, out.data());
        out.resize(n);
        EXPECT_EQ(out, c.encoded);
    }
}

TEST_F(RenderTest, PcxFileLayout)
{
    const uint8_t px[6] = {1, 2, 3, 4, 5, 6};
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(graba_PCX(px, 3, 2, f), 0);
    std::vector<uint8_t> bytes(2000);
    std::rewind(f);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    ASSERT_EQ(bytes.size(), 128u + 6 + 1 + 768);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[1], 5);
    EXPECT_EQ(bytes[8], 2);    // xmax
    EXPECT_EQ(bytes[10], 1);   // ymax
    EXPECT_EQ(bytes[65], 1);
    EXPECT_EQ(bytes[66], 3);   // bytes per line
    EXPECT_EQ(bytes[128 + 6], 12);
    EXPECT_EQ(bytes[128 + 7 + 3 * 15], 252);   // colour 15 red: 63 x 4
}

TEST_F(RenderTest, SetModeWithoutDisplay)
{
    struct Case {
        int32_t mode, w, h;
    };
    const Case cases[] = {{320240, 320, 240}, {640480, 640, 480}, {376282, 376, 282}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        region[0][1] = 5;
        region[1][1] = 7;
        copia[0] = copia2[0] = 3;
        EXPECT_EQ(call("set_mode", {c.mode}), 0);
        EXPECT_EQ(vga_an, c.w);
        EXPECT_EQ(vga_al, c.h);
        EXPECT_EQ(copia[0], 0);
        EXPECT_EQ(copia2[c.w * c.h - 1], 0);
        EXPECT_EQ(region[0][1], c.w);
        EXPECT_EQ(region[0][3], c.h);
        EXPECT_EQ(region[1][1], 7);
        EXPECT_EQ(now_dacout_r, 64);     // faded out, fading in from the next frame
        EXPECT_EQ(dacout_r, 0);
        EXPECT_EQ(dacout_speed, 8);
        EXPECT_EQ(mem[layout::fade_active], 1);
    }
    EXPECT_EQ(mem[layout::num_video_modes], 6);
    EXPECT_EQ(mem[layout::video_modes + 3 * 5 + 2], 376282);
}

}  // namespace

namespace {

// A mode the buffers, the span table or the size limit cannot hold changes
// nothing: the size, the buffers and region 0 stay, the result is 0 and
// stderr says so once per mode number.
TEST_F(RenderTest, SetModeRefusesSizesTheScreenCannotHold)
{
    struct Case {
        const char* what;
        int32_t mode;
        int32_t row_w, row_h;   // a game-written mode-list row for `mode` (0 x 0: none)
        const char* size;       // as the message gives it
    };
    const Case cases[] = {
        {"negative number", -1, 0, 0, "0 x -1"},
        {"negative width and height", -320200, 0, 0, "-320 x -200"},
        {"height 0", 320000, 0, 0, "320 x 0"},
        {"largest number", 2147483647, 0, 0, "2147483 x 647"},
        {"wider than a span column", 40000010, 0, 0, "40000 x 10"},
        {"one past the widest", 32768010, 0, 0, "32768 x 10"},
        {"area over the limit", 20000900, 0, 0, "20000 x 900"},
        {"row with a negative width", 777, -5, 10, "-5 x 10"},
        {"row taller than the span table", 778, 100, 2049, "100 x 2049"},
        {"row of 65536 x 65536", 779, 65536, 65536, "65536 x 65536"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mem[layout::num_video_modes] = 6;
        if (c.row_w || c.row_h) {
            int32_t* row = mem + layout::video_modes + 3 * 6;
            row[0] = c.row_w;
            row[1] = c.row_h;
            row[2] = c.mode;
            mem[layout::num_video_modes] = 7;
        }
        uint8_t* const back = copia;
        uint8_t* const background = copia2;
        copia[0] = 9;
        testing::internal::CaptureStderr();
        EXPECT_EQ(call("set_mode", {c.mode}), 0);
        EXPECT_EQ(call("set_mode", {c.mode}), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "qora: set_mode(" + std::to_string(c.mode) + "): unsupported screen size " + c.size +
                           "; the screen stays 320 x 200\n");
        EXPECT_EQ(vga_an, 320);
        EXPECT_EQ(vga_al, 200);
        EXPECT_EQ(copia, back);
        EXPECT_EQ(copia2, background);
        EXPECT_EQ(copia[0], 9);
        EXPECT_EQ(region[0][1], 320);
        EXPECT_EQ(region[0][3], 200);
    }
}

// The largest sizes still accepted work with the partial restore: a span at
// the right edge of the widest screen and the last row of the tallest.
TEST_F(RenderTest, SetModeAtTheLimitsRestoresAlongTheEdges)
{
    struct Case {
        int32_t w, h;
    };
    const Case cases[] = {{kMaxScreenWidth, 10}, {8192, kScanRows}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        mem[layout::num_video_modes] = 7;
        int32_t* row = mem + layout::video_modes + 3 * 6;
        row[0] = c.w;
        row[1] = c.h;
        row[2] = 1;
        ASSERT_EQ(call("set_mode", {1}), 0);
        ASSERT_EQ(vga_an, c.w);
        ASSERT_EQ(vga_al, c.h);
        const size_t last = static_cast<size_t>(c.w) * static_cast<size_t>(c.h) - 1;
        copia2[last] = 7;
        copia2[last - 39] = 6;   // the span's first column
        copia2[last - 40] = 5;   // left of the span: not restored
        init_volcado();
        volcado_parcial(c.w - 40, c.h - 1, 100, 5);
        restore(copia, copia2);
        EXPECT_EQ(copia[last], 7);
        EXPECT_EQ(copia[last - 39], 6);
        EXPECT_EQ(copia[last - 40], 0);
    }
}

// The start-up palette is kept back (setting SDL's palette presents the
// whole screen) and must still be on the display's surface by the time
// anything is shown.
TEST_F(RenderTest, KeptBackPaletteReachesTheDisplayBeforeItShowsAnything)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    volcadosdl(copia);   // a display surface, as after the first frame
    SDL_Surface* const vga = SDL_GetVideoSurface();
    ASSERT_NE(vga, nullptr);
    ASSERT_NE(vga->format->palette, nullptr);
    uint8_t shown[768];
    for (int i = 0; i < 768; ++i) shown[i] = static_cast<uint8_t>((i * 7) % 64);
    set_dac_deferred(shown);
    EXPECT_NE(vga->format->palette->colors[1].r, shown[3] * 4) << "kept back until something is shown";
    volcadosdl(copia);
    for (int c = 0; c < 256; ++c) {
        const SDL_Color got = vga->format->palette->colors[c];
        EXPECT_EQ(got.r, shown[3 * c] * 4);
        EXPECT_EQ(got.g, shown[3 * c + 1] * 4);
        EXPECT_EQ(got.b, shown[3 * c + 2] * 4);
    }
    SDL_Quit();
}

}  // namespace
