// PCX files of other programs: images written by ImageMagick (`convert`)
// and by netpbm (`ppmtopcx`) load to the right colours, and what save_pcx
// writes is read back by both (`convert`, `pcxtoppm`) to the same colours.
// The colours are compared, not the indexes: each program picks its own
// palette order. Every component is a multiple of 4, so the 0..63 palette
// of the game holds it exactly. scripts/install-deps installs both packages.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics_fixture.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// An odd-sized picture of nine colours, asymmetric: colour (x + 2 y) % 9.
constexpr int32_t kW = 7, kH = 5;
Rgb colour_at(int32_t x, int32_t y)
{
    const int c = (x + 2 * y) % 9;
    return {static_cast<uint8_t>(c * 28), static_cast<uint8_t>(252 - c * 24), static_cast<uint8_t>((c * 52) % 256 & 0xFC)};
}

bool have(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A binary PPM (P6, maxval 255): its pixels, or empty.
std::vector<Rgb> read_ppm(const Bytes& b, int32_t& w, int32_t& h)
{
    size_t at = 0;
    const auto token = [&]() {
        std::string t;
        while (at < b.size()) {
            if (b[at] == '#') {
                while (at < b.size() && b[at] != '\n') ++at;
            } else if (std::isspace(b[at])) {
                if (!t.empty()) break;
            } else {
                t += static_cast<char>(b[at]);
            }
            ++at;
        }
        return t;
    };
    if (token() != "P6") return {};
    w = std::atoi(token().c_str());
    h = std::atoi(token().c_str());
    if (token() != "255") return {};
    ++at;   // the one white-space byte before the samples
    std::vector<Rgb> out;
    for (int64_t k = 0; k < int64_t{w} * h && at + 2 < b.size(); ++k, at += 3) out.push_back({b[at], b[at + 1], b[at + 2]});
    return out;
}

Bytes ppm_of_test_picture()
{
    const std::string head = "P6\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n";
    Bytes b(head.begin(), head.end());
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const Rgb c = colour_at(x, y);
            b.push_back(c.r);
            b.push_back(c.g);
            b.push_back(c.b);
        }
    return b;
}

class PcxInterop : public GraphicsFixture {
public:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        for (const char* tool : {"convert", "ppmtopcx", "pcxtoppm"})
            ASSERT_TRUE(have(tool)) << tool << " is missing: scripts/install-deps installs imagemagick and netpbm";
    }
    // The colours of graphic `code` through the current palette.
    static std::vector<Rgb> colours_of(int32_t code)
    {
        std::vector<Rgb> out;
        for (const uint8_t v : pixels_of(0, code))
            out.push_back({static_cast<uint8_t>(paleta[3 * v] * 4), static_cast<uint8_t>(paleta[3 * v + 1] * 4),
                           static_cast<uint8_t>(paleta[3 * v + 2] * 4)});
        return out;
    }
};

std::vector<Rgb> test_picture()
{
    std::vector<Rgb> out;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) out.push_back(colour_at(x, y));
    return out;
}

}  // namespace

TEST_F(PcxInterop, FilesOfOtherProgramsLoad)
{
    write_file("in.ppm", ppm_of_test_picture());
    const struct {
        const char* program;
        const char* command;
    } makers[] = {
        {"ImageMagick", "convert in.ppm -type Palette PCX:im.pcx"},
        {"netpbm", "ppmtopcx -8bit in.ppm > im.pcx 2>/dev/null"},
    };
    for (const auto& m : makers) {
        SCOPED_TRACE(m.program);
        ASSERT_EQ(std::system(m.command), 0) << m.command;
        const Bytes file = read_file("im.pcx");
        ASSERT_GE(file.size(), 128u + 769u);
        EXPECT_EQ(file[3], 8);    // 8 bits per pixel,
        EXPECT_EQ(file[65], 1);   // one plane: the kind the loader reads
        paleta_cargada = 0;       // the file's palette is adopted
        const int32_t code = call("load_map/pcx", {str(kName, "im.pcx")});
        ASSERT_GT(code, 0);
        EXPECT_EQ(gr_width(g[0].grf[code]), kW);
        EXPECT_EQ(gr_height(g[0].grf[code]), kH);
        EXPECT_EQ(colours_of(code), test_picture());
        call("unload_map/pcx", {code});
    }
}

TEST_F(PcxInterop, WhatSavePcxWritesReadsBack)
{
    // A MAP with the test palette and an asymmetric odd-sized picture of
    // indexes: the palette is adopted, the pixels are the indexes.
    Bytes pix;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) pix.push_back(static_cast<uint8_t>((x * 37 + y * 11) % 256));
    Bytes pal = test_palette();
    const int32_t code = load("load_map/pcx", "src.map", map_bytes(pal, kW, kH, pix));
    ASSERT_GT(code, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(call("save_pcx", {0, code, str(kName, "out.pcx")}), 1);
    testing::internal::GetCapturedStdout();
    const std::vector<Rgb> want = colours_of(code);
    const struct {
        const char* program;
        const char* command;
    } readers[] = {
        {"ImageMagick", "convert out.pcx -depth 8 ppm:back.ppm"},
        {"netpbm", "pcxtoppm out.pcx > back.ppm 2>/dev/null"},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.program);
        ASSERT_EQ(std::system(r.command), 0) << r.command;
        int32_t w = 0, h = 0;
        const std::vector<Rgb> got = read_ppm(read_file("back.ppm"), w, h);
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, kH);
        EXPECT_EQ(got, want);
    }
}

TEST_F(PcxInterop, TrueColourPcxIsRefusedWithItsReason)
{
    write_file("in.ppm", ppm_of_test_picture());
    ASSERT_EQ(std::system("convert in.ppm -type TrueColor PCX:tc.pcx"), 0);
    const Bytes file = read_file("tc.pcx");
    ASSERT_GE(file.size(), 128u);
    ASSERT_EQ(file[3], 8);
    ASSERT_EQ(file[65], 3) << "ImageMagick writes three planes for true colour";
    testing::internal::CaptureStderr();
    EXPECT_EQ(call_ignoring(144, "load_map/pcx", {str(kName, "tc.pcx")}), kName);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qora: tc.pcx: PCX with 8 bits and 3 planes; only 8-bit single-plane PCX images load\n");
}
