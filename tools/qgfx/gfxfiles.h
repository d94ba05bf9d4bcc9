// The graphic files of the game (FPG collections, MAP graphics, 8-bit PCX
// images, PAL palettes) and palettised PNG images, read from and written to
// byte buffers. Readers never look outside the bytes they are given and
// return an empty string or the reason a file is refused; a reason never
// names the file (the caller puts "file: " in front).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qgfx {

// Palette with 8-bit components (0..255), 256 x red, green, blue. The game
// files keep 6-bit components (0..63): read as c * 4, written as c >> 2.
using Palette = std::array<uint8_t, 768>;

struct Point {
    int x = 0, y = 0;  // 16-bit values as stored; x 0xFFFF marks an unset point
};

// One graphic with the palette it came with.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width * height palette indexes, top row first
    std::vector<Point> points;    // control points; point 0 is the centre when set
    Palette palette{};
    int code = 1;                 // graphic code (FPG members; MAP files store one)
    std::string name;             // description, at most 32 bytes (FPG members)
    std::string file_name;        // original file name, at most 12 bytes (FPG members)
};

// An FPG's graphics in file order. `replaced` marks an entry that a later
// entry with the same code hides from the game.
struct Fpg {
    Palette palette{};
    std::vector<Image> members;
    std::vector<bool> replaced;
};

// The largest picture the tool handles, in pixels (16 M), so that a header
// alone cannot make it allocate gigabytes.
constexpr int64_t kMaxPixels = int64_t{1} << 24;

std::string read_map(const std::vector<uint8_t>& bytes, Image* out);
std::string read_pcx(const std::vector<uint8_t>& bytes, Image* out);
std::string read_pal(const std::vector<uint8_t>& bytes, Palette* out);
std::string read_fpg(const std::vector<uint8_t>& bytes, Fpg* out);
// PNG: colour type 3 (palettised) only, bit depth 1, 2, 4 or 8. `colour_type`
// receives the file's colour type when the header could be read (else -1).
std::string read_png(const std::vector<uint8_t>& bytes, Image* out, int* colour_type = nullptr);

std::vector<uint8_t> write_map(const Image& image);
std::vector<uint8_t> write_pcx(const Image& image);
std::vector<uint8_t> write_pal(const Palette& palette);
std::vector<uint8_t> write_fpg(const Palette& palette, const std::vector<Image>& members);
// Empty with a reason in *error when libpng refuses (it should not).
std::vector<uint8_t> write_png(const Image& image, std::string* error);

// The last member with that code, as the game finds it; null when none.
const Image* find_member(const Fpg& fpg, int code);

// The kind of a file from its first bytes: "fpg", "map", "pal", "pcx" (a
// PCX header's 10 first, or the PCX test of the loader), "png" or "" when
// unknown.
std::string sniff(const std::vector<uint8_t>& bytes);

}  // namespace qgfx
