// Graphic files made by the tests: FPG, MAP, PCX and PAL bytes built from
// small descriptions, written into the scratch directory of FilesFixture.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/files_fixture.h"
#include "graphics/graphic_table.h"
#include "graphics/loaders.h"
#include "video/colors.h"

using Bytes = std::vector<uint8_t>;

// Stores the low 16 bits, low byte first, so -1 becomes FF FF. It indexes and does not grow the
// vector, so both bytes must already exist.
inline void put16le(Bytes& b, size_t at, int32_t v)
{
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}
inline void put32le(Bytes& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A 6-bit palette: colour i = (i / 4, 63 - i / 4, (i * 7) % 64) + shift.
inline Bytes test_palette(int shift = 0)
{
    // The % 64 keeps each component within 0..63 for a shift of 0 or more. With shift 1, colour 0
    // is (1, 0, 1), because the green 63 + 1 wraps to 0. Different shifts let a test tell which
    // file's palette was installed.
    Bytes p(768);
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = static_cast<uint8_t>((i / 4 + shift) % 64);
        p[3 * i + 1] = static_cast<uint8_t>((63 - i / 4 + shift) % 64);
        p[3 * i + 2] = static_cast<uint8_t>((i * 7 + shift) % 64);
    }
    return p;
}

struct FpgEntry {
    int32_t code;
    int32_t width, height;
    std::vector<std::pair<int16_t, int16_t>> points;
    // When given, it must hold at least width * height bytes, since fpg_bytes indexes it without a
    // check.
    Bytes pixels;           // empty: width * height bytes of value `code`
    // Changes only the length field written in the record; the bytes that follow keep their true
    // size. INT32_MIN as the marker leaves 0 and small negative lengths free for tests.
    int32_t length = INT32_MIN;   // INT32_MIN: the true length
};

// Builds a 1352-byte head (8 of magic, 768 of palette, the rest zero) and appends one record per
// entry. The palette must hold 768 bytes.
inline Bytes fpg_bytes(const Bytes& pal, const std::vector<FpgEntry>& entries)
{
    Bytes b(1352, 0);
    const uint8_t magic[8] = {'f', 'p', 'g', 0x1A, 0x0D, 0x0A, 0x00, 0x00};
    std::memcpy(b.data(), magic, 8);
    std::memcpy(b.data() + 8, pal.data(), 768);
    for (const FpgEntry& en : entries) {
        const size_t at = b.size();
        // A width or height of 0 or less gives a record without pixels, so a negative size can be
        // written to the header without asking for a huge buffer.
        const size_t n = en.width > 0 && en.height > 0 ? static_cast<size_t>(en.width) * static_cast<size_t>(en.height) : 0;
        // A 2 x 2 graphic without points takes 64 + 0 + 4 = 68 bytes.
        const size_t len = 64 + 4 * en.points.size() + n;
        b.resize(at + len, 0);
        put32le(b, at, en.code);
        put32le(b, at + 4, en.length == INT32_MIN ? static_cast<int32_t>(len) : en.length);
        put32le(b, at + 52, en.width);
        put32le(b, at + 56, en.height);
        put32le(b, at + 60, static_cast<int32_t>(en.points.size()));
        for (size_t k = 0; k < en.points.size(); ++k) {
            put16le(b, at + 64 + 4 * k, en.points[k].first);
            put16le(b, at + 66 + 4 * k, en.points[k].second);
        }
        for (size_t k = 0; k < n; ++k)
            b[at + 64 + 4 * en.points.size() + k] =
                en.pixels.empty() ? static_cast<uint8_t>(en.code) : en.pixels[k];
    }
    return b;
}

// The pixels are appended as given and are not compared with w * h, so a test can make a file
// whose size disagrees with its header. Points sit between the 1394-byte head and the pixels.
inline Bytes map_bytes(const Bytes& pal, int32_t w, int32_t h, const Bytes& pixels,
                       const std::vector<std::pair<int16_t, int16_t>>& points = {})
{
    Bytes b(1394, 0);
    const uint8_t magic[8] = {'m', 'a', 'p', 0x1A, 0x0D, 0x0A, 0x00, 0x00};
    std::memcpy(b.data(), magic, 8);
    put16le(b, 8, w);
    put16le(b, 10, h);
    std::memcpy(b.data() + 48, pal.data(), 768);
    put16le(b, 1392, static_cast<int32_t>(points.size()));
    for (const auto& p : points) {
        b.push_back(static_cast<uint8_t>(p.first & 0xFF));
        b.push_back(static_cast<uint8_t>((p.first >> 8) & 0xFF));
        b.push_back(static_cast<uint8_t>(p.second & 0xFF));
        b.push_back(static_cast<uint8_t>((p.second >> 8) & 0xFF));
    }
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// The palette sits at offset 8, as in an FPG.
inline Bytes pal_bytes(const Bytes& pal)
{
    Bytes b(1352, 0);
    const uint8_t magic[8] = {'p', 'a', 'l', 0x1A, 0x0D, 0x0A, 0x00, 0x00};
    std::memcpy(b.data(), magic, 8);
    std::memcpy(b.data() + 8, pal.data(), 768);
    return b;
}

// A PCX file: header for w x h with `line` bytes per line, the packets as
// given, then 12 and the palette x 4 (when `pal` is not empty).
inline Bytes pcx_bytes(int32_t w, int32_t h, int32_t line, const Bytes& packets, const Bytes& pal)
{
    Bytes b(128, 0);
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    // The header keeps the last column and row, not the size: 7 wide is stored as 6, and 0 wide as
    // -1, which is FF FF.
    put16le(b, 8, w - 1);
    put16le(b, 10, h - 1);
    b[65] = 1;
    put16le(b, 66, line);
    b.insert(b.end(), packets.begin(), packets.end());
    // An empty palette also leaves out the 12 before it. The factor 4 takes 6-bit components to 8
    // bits, 63 to 252.
    if (!pal.empty()) {
        b.push_back(12);
        for (uint8_t c : pal) b.push_back(static_cast<uint8_t>(c * 4));
    }
    return b;
}

class GraphicsFixture : public FilesFixture {
public:
    static constexpr int32_t kTable = 7000;   // free cells for a conversion table

    // The file stays in the scratch directory afterwards, and the result is the built-in's own
    // return value.
    int32_t load(const char* builtin, const std::string& file, const Bytes& bytes)
    {
        write_file(file, bytes);
        return call(builtin, {str(kName, file)});
    }
    // A graphic's pixels.
    static Bytes pixels_of(int32_t file, int32_t code)
    {
        // The graphic must be present, as the pointer is not checked. The result is a copy, so
        // later changes to the graphic do not reach it.
        const uint8_t* gr = g[file].grf[code];
        return Bytes(gr_pixels(gr), gr_pixels(gr) + gr_width(gr) * gr_height(gr));
    }
    static Bytes current_palette() { return Bytes(paleta, paleta + 768); }
};
