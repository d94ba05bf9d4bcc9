// Readers and writers of the game's graphic files. Layouts (little-endian):
//
// Every file: 8-byte header, three letters + 0x1A 0x0D 0x0A 0x00 + one byte
// that is not checked (written as 0x00).
//
// FPG   0 header "fpg"        MAP   0 header "map"
//       8 palette, 768             8 width, u16
//     776 colour ranges, 576      10 height, u16
//    1352 entries:                12 code, 32-bit (written as 1)
//           0 code (1..999)       16 32 zero bytes
//           4 entry length        48 palette, 768
//           8 name, 32 bytes     816 colour ranges, 576
//          40 file name, 12     1392 control points N, u16
//          52 width, 32-bit     1394 N x (x, y), u16 each
//          56 height, 32-bit    then width * height pixels
//          60 N, 32-bit
//          64 N x (x, y), u16   PAL   0 header "pal", 8 palette, 776 ranges
//          then the pixels            (only the header and palette are read)
//
// The list of FPG entries ends at the end of the file or at the first code
// outside 1..999. PCX: 128-byte header, run-length packets, the byte 12,
// then 768 bytes of 8-bit palette.
#include "gfxfiles.h"

#include <algorithm>
#include <cstring>

namespace qgfx {
namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kRangeSize = 576;
constexpr size_t kFpgEntries = 8 + 768 + kRangeSize;  // 1352
constexpr size_t kMapPoints = 1394;
constexpr size_t kPcxHeader = 128;

uint32_t u16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
int32_t s32(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}
int32_t s16(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(u16(b, at)); }

void put16(std::vector<uint8_t>* b, uint32_t v)
{
    b->push_back(v & 0xFF);
    b->push_back((v >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>* b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

bool has_magic(const std::vector<uint8_t>& b, const char* kind)
{
    return b.size() >= 7 && std::memcmp(b.data(), kind, 3) == 0 && b[3] == 0x1A && b[4] == 0x0D && b[5] == 0x0A &&
           b[6] == 0x00;
}

void put_magic(std::vector<uint8_t>* b, const char* kind)
{
    b->insert(b->end(), kind, kind + 3);
    for (const uint8_t c : {0x1A, 0x0D, 0x0A, 0x00, 0x00}) b->push_back(c);
}

// 6-bit components to 8 bits. A component above 63 cannot come from the
// game's own writers; it is taken as 63.
void palette_from_6bit(const uint8_t* src, Palette* out)
{
    for (size_t i = 0; i < 768; ++i) (*out)[i] = static_cast<uint8_t>(std::min<int>(src[i], 63) * 4);
}

void put_palette_6bit(std::vector<uint8_t>* b, const Palette& p)
{
    for (const uint8_t c : p) b->push_back(c >> 2);
}

// Colour-range data as the game writes it: block i is 16, three zeros, then
// 32 bytes of 16 * i.
void put_ranges(std::vector<uint8_t>* b)
{
    for (int i = 0; i < 16; ++i) {
        b->push_back(16);
        b->insert(b->end(), 3, 0);
        b->insert(b->end(), 32, static_cast<uint8_t>(16 * i));
    }
}

std::string check_size(int64_t w, int64_t h)
{
    if (w <= 0 || h <= 0) return "empty or negative size (" + std::to_string(w) + " x " + std::to_string(h) + ")";
    if (w * h > kMaxPixels)
        return "picture too large (" + std::to_string(w) + " x " + std::to_string(h) + ", at most " +
               std::to_string(kMaxPixels) + " pixels)";
    return {};
}

std::string fixed_text(const std::vector<uint8_t>& b, size_t at, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n && b[at + i] != 0; ++i) s += static_cast<char>(b[at + i]);
    return s;
}

void put_fixed_text(std::vector<uint8_t>* b, const std::string& s, size_t n)
{
    for (size_t i = 0; i < n; ++i) b->push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

}  // namespace

std::string sniff(const std::vector<uint8_t>& b)
{
    for (const char* kind : {"fpg", "map", "pal"})
        if (has_magic(b, kind)) return kind;
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() >= 8 && std::memcmp(b.data(), png, 8) == 0) return "png";
    // A PCX header starts with 10; one the game loads may start otherwise.
    if (b.size() >= kPcxHeader && (b[0] == 10 || (b[2] == 1 && b[3] == 8 && b[65] == 1))) return "pcx";
    return {};
}

std::string read_map(const std::vector<uint8_t>& b, Image* out)
{
    if (!has_magic(b, "map")) return "not a MAP file (no \"map\" header)";
    if (b.size() < kMapPoints) return "MAP file cut short (" + std::to_string(b.size()) + " bytes)";
    Image img;
    img.width = static_cast<int>(u16(b, 8));
    img.height = static_cast<int>(u16(b, 10));
    img.code = s32(b, 12);
    if (std::string why = check_size(img.width, img.height); !why.empty()) return why;
    const size_t n = u16(b, 1392);
    const size_t pixels = kMapPoints + 4 * n;
    const size_t need = pixels + static_cast<size_t>(img.width) * img.height;
    if (b.size() < need)
        return "MAP file cut short: " + std::to_string(img.width) + " x " + std::to_string(img.height) + " with " +
               std::to_string(n) + " control points needs " + std::to_string(need) + " bytes, it has " +
               std::to_string(b.size());
    palette_from_6bit(b.data() + 48, &img.palette);
    for (size_t i = 0; i < n; ++i)
        img.points.push_back({static_cast<int>(u16(b, kMapPoints + 4 * i)), static_cast<int>(u16(b, kMapPoints + 4 * i + 2))});
    img.pixels.assign(b.begin() + pixels, b.begin() + need);
    *out = std::move(img);
    return {};
}

std::string read_pal(const std::vector<uint8_t>& b, Palette* out)
{
    if (!has_magic(b, "pal")) return "not a PAL file (no \"pal\" header)";
    if (b.size() < kHeaderSize + 768)
        return "PAL file cut short (" + std::to_string(b.size()) + " bytes, the palette needs " +
               std::to_string(kHeaderSize + 768) + ")";
    palette_from_6bit(b.data() + kHeaderSize, out);
    return {};
}

std::string read_fpg(const std::vector<uint8_t>& b, Fpg* out)
{
    if (!has_magic(b, "fpg")) return "not an FPG file (no \"fpg\" header)";
    if (b.size() < kFpgEntries) return "FPG file cut short (" + std::to_string(b.size()) + " bytes)";
    Fpg fpg;
    palette_from_6bit(b.data() + kHeaderSize, &fpg.palette);
    size_t at = kFpgEntries;
    while (at + 4 <= b.size()) {
        const int32_t code = s32(b, at);
        if (code < 1 || code > 999) break;
        const std::string where = "entry at offset " + std::to_string(at) + " (code " + std::to_string(code) + ")";
        if (b.size() - at < 64) return where + " is cut short";
        const int64_t length = s32(b, at + 4);
        const int64_t w = s32(b, at + 52), h = s32(b, at + 56), n = s32(b, at + 60);
        if (std::string why = check_size(w, h); !why.empty()) return where + ": " + why;
        if (n < 0 || n > 0xFFFF) return where + ": " + std::to_string(n) + " control points";
        const int64_t need = 64 + 4 * n + w * h;
        if (length < need)
            return where + ": its length " + std::to_string(length) + " is less than its " + std::to_string(need) +
                   " bytes of header, points and pixels";
        if (length > static_cast<int64_t>(b.size() - at))
            return where + ": its length " + std::to_string(length) + " runs past the end of the file";
        Image img;
        img.code = code;
        img.name = fixed_text(b, at + 8, 32);
        img.file_name = fixed_text(b, at + 40, 12);
        img.width = static_cast<int>(w);
        img.height = static_cast<int>(h);
        img.palette = fpg.palette;
        for (int64_t i = 0; i < n; ++i)
            img.points.push_back({static_cast<int>(u16(b, at + 64 + 4 * i)), static_cast<int>(u16(b, at + 66 + 4 * i))});
        const size_t px = at + 64 + 4 * n;
        img.pixels.assign(b.begin() + px, b.begin() + px + w * h);
        for (size_t i = 0; i < fpg.members.size(); ++i)
            if (fpg.members[i].code == code) fpg.replaced[i] = true;
        fpg.members.push_back(std::move(img));
        fpg.replaced.push_back(false);
        at += length;
    }
    *out = std::move(fpg);
    return {};
}

const Image* find_member(const Fpg& fpg, int code)
{
    for (size_t i = fpg.members.size(); i-- > 0;)
        if (fpg.members[i].code == code) return &fpg.members[i];
    return nullptr;
}

// Decodes as the game's loader does: the packet that ends a line exactly
// loses the line's padding, a packet running across a line end is written
// whole, and the packet that passes the image's total size is cut to fit.
// Unlike the loader, every write is clamped to the width * height pixels and
// every read to the file's bytes.
std::string read_pcx(const std::vector<uint8_t>& b, Image* out)
{
    if (b.size() < kPcxHeader) return "PCX file cut short (" + std::to_string(b.size()) + " bytes)";
    if (b[2] != 1 || b[3] != 8 || b[65] != 1)
        return "not an 8-bit run-length PCX image with one colour plane (encoding " + std::to_string(b[2]) +
               ", " + std::to_string(b[3]) + " bits, " + std::to_string(b[65]) + " planes)";
    const int64_t w = int64_t{s16(b, 8)} - s16(b, 4) + 1;
    const int64_t h = int64_t{s16(b, 10)} - s16(b, 6) + 1;
    if (std::string why = check_size(w, h); !why.empty()) return why;
    const int64_t line = static_cast<uint16_t>(u16(b, 66) * b[65]);
    const int64_t total = h * line;
    Image img;
    img.width = static_cast<int>(w);
    img.height = static_cast<int>(h);
    img.pixels.assign(static_cast<size_t>(w * h), 0);
    size_t at = kPcxHeader, dest = 0;
    int64_t decoded = 0, in_line = 0;
    for (;;) {
        if (at >= b.size()) return "image data ends before the picture is complete";
        int64_t count = 1;
        uint8_t value = b[at++];
        if (value >= 192) {
            if (at >= b.size()) return "image data ends inside a run";
            count = value & 63;
            value = b[at++];
        }
        decoded += count;
        const bool last = decoded > total;
        if (last) {
            count = (count - (decoded - total)) & 255;
        } else if ((in_line += count) == line) {
            count = (count - (line - w)) & 255;
            in_line = 0;
        }
        const size_t room = img.pixels.size() - dest;
        const size_t n = std::min<size_t>(static_cast<size_t>(count), room);
        std::fill_n(img.pixels.begin() + dest, n, value);
        dest += n;
        if (last) break;
    }
    if (b.size() - at < 768) return "no 768-byte palette after the image data";
    std::copy_n(b.begin() + at, 768, img.palette.begin());
    *out = std::move(img);
    return {};
}

std::vector<uint8_t> write_map(const Image& img)
{
    std::vector<uint8_t> b;
    put_magic(&b, "map");
    put16(&b, img.width);
    put16(&b, img.height);
    put32(&b, 1);
    b.insert(b.end(), 32, 0);
    put_palette_6bit(&b, img.palette);
    put_ranges(&b);
    put16(&b, img.points.size());
    for (const Point& p : img.points) {
        put16(&b, p.x);
        put16(&b, p.y);
    }
    b.insert(b.end(), img.pixels.begin(), img.pixels.end());
    return b;
}

std::vector<uint8_t> write_pal(const Palette& palette)
{
    std::vector<uint8_t> b;
    put_magic(&b, "pal");
    put_palette_6bit(&b, palette);
    put_ranges(&b);
    return b;
}

std::vector<uint8_t> write_fpg(const Palette& palette, const std::vector<Image>& members)
{
    std::vector<uint8_t> b;
    put_magic(&b, "fpg");
    put_palette_6bit(&b, palette);
    put_ranges(&b);
    for (const Image& img : members) {
        put32(&b, img.code);
        put32(&b, 64 + 4 * img.points.size() + img.pixels.size());
        put_fixed_text(&b, img.name, 32);
        put_fixed_text(&b, img.file_name, 12);
        put32(&b, img.width);
        put32(&b, img.height);
        put32(&b, img.points.size());
        for (const Point& p : img.points) {
            put16(&b, p.x);
            put16(&b, p.y);
        }
        b.insert(b.end(), img.pixels.begin(), img.pixels.end());
    }
    return b;
}

// Runs stay within a row and are at most 63 long; a single byte below 64 is
// written as itself, any other run as 192 + length and the value.
std::vector<uint8_t> write_pcx(const Image& img)
{
    std::vector<uint8_t> b;
    b.push_back(10);
    b.push_back(5);
    b.push_back(1);
    b.push_back(8);
    put16(&b, 0);
    put16(&b, 0);
    put16(&b, img.width - 1);
    put16(&b, img.height - 1);
    put16(&b, img.width);
    put16(&b, img.height);
    b.insert(b.end(), 48, 0);
    b.push_back(0);
    b.push_back(1);
    put16(&b, img.width);
    put16(&b, 0);
    put16(&b, img.width);
    put16(&b, img.height);
    b.insert(b.end(), 54, 0);
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* row = img.pixels.data() + static_cast<size_t>(y) * img.width;
        for (int x = 0; x < img.width;) {
            int n = 1;
            while (x + n < img.width && n < 63 && row[x + n] == row[x]) ++n;
            if (n == 1 && row[x] < 64) {
                b.push_back(row[x]);
            } else {
                b.push_back(static_cast<uint8_t>(192 + n));
                b.push_back(row[x]);
            }
            x += n;
        }
    }
    b.push_back(12);
    b.insert(b.end(), img.palette.begin(), img.palette.end());
    return b;
}

}  // namespace qgfx
