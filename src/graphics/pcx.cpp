#include "graphics/pcx.h"

#include <cstdlib>
#include <cstring>

#include <string>

#include "files/fileio.h"
#include "files/dos_names.h"
#include "files/save.h"
#include "graphics/graphic_table.h"
#include "video/colors.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "video/screen.h"

// PCX header as written (little-endian):
//   0  1  10           1 1 5 (version)      2 1 1 (run-length)   3 1 8 bits
//   4  2  xmin 0       6 2 ymin 0           8 2 xmax = w - 1    10 2 ymax = h - 1
//  12  2  w           14 2 h               16 48 zeros          64 1 0
//  65  1  1 plane     66 2 bytes per line = w (no padding)      68 2 0
//  70  2  w           72 2 h               74 54 zeros
// then the encoded pixels, the byte 12 and paleta x 4.

namespace {

void put16(uint8_t* p, int32_t v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

}  // namespace

size_t encode_pcx_pixels(const uint8_t* pixels, int32_t width, int32_t height, uint8_t* buffer)
{
    size_t n = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        int32_t x = 0;
        while (x < width) {
            const uint8_t v = row[x];
            int32_t run = 1;
            while (x + run < width && run < 63 && row[x + run] == v) ++run;
            if (run == 1 && v < 64) {
                buffer[n++] = v;
            } else {
                buffer[n++] = static_cast<uint8_t>(192 + run);
                buffer[n++] = v;
            }
            x += run;
        }
    }
    return n;
}

int graba_PCX(const uint8_t* pixels, int32_t width, int32_t height, FILE* out)
{
    const size_t bytes = 2 * static_cast<size_t>(width > 0 ? width : 0) * static_cast<size_t>(height > 0 ? height : 0);
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (!buffer) return 1;
    const size_t n = encode_pcx_pixels(pixels, width, height, buffer);
    uint8_t header[128] = {};
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    put16(header + 8, width - 1);
    put16(header + 10, height - 1);
    put16(header + 12, width);
    put16(header + 14, height);
    header[65] = 1;
    put16(header + 66, width);
    put16(header + 70, width);
    put16(header + 72, height);
    uint8_t tail[769];
    tail[0] = 12;
    for (int k = 0; k < 768; ++k) tail[1 + k] = static_cast<uint8_t>(paleta[k] * 4);
    std::fwrite(header, 1, sizeof header, out);
    std::fwrite(buffer, 1, n, out);
    std::fwrite(tail, 1, sizeof tail, out);
    std::free(buffer);
    return 0;
}

int graba_MAP(const uint8_t* pixels, int32_t width, int32_t height, FILE* out)
{
    uint8_t header[1394] = {};
    const uint8_t magic[8] = {'m', 'a', 'p', 0x1A, 0x0D, 0x0A, 0x00, 0x00};
    std::memcpy(header, magic, 8);
    put16(header + 8, width);
    put16(header + 10, height);
    header[12] = 1;   // graphic code 1, then 32 zeros
    std::memcpy(header + 48, paleta, 768);
    for (int i = 0; i < 16; ++i) {
        uint8_t* block = header + 816 + 36 * i;
        block[0] = 16;
        std::memset(block + 4, 16 * i, 32);
    }
    // 1392: no control points (already 0)
    std::fwrite(header, 1, sizeof header, out);
    const size_t n = static_cast<size_t>(width > 0 ? width : 0) * static_cast<size_t>(height > 0 ? height : 0);
    if (n) std::fwrite(pixels, 1, n, out);
    return 0;
}

namespace {

// save_mapcx: the graphic (file, code) written by `writer` under the name.
// A graphic wider or taller than `largest` does not fit the format's 16-bit
// size fields: it is refused as a file that cannot be written (error 123)
// before any file is created, rather than saved with a wrapped size.
void save_mapcx(int (*writer)(const uint8_t*, int32_t, int32_t, FILE*), int32_t largest)
{
    const int32_t* a = builtin_params(3);
    const int32_t file = a[0], code = a[1], name_value = a[2];
    builtin_result(3, 0);
    const uint8_t* gr = graphic_lookup(file, code);
    if (!gr) return;
    if (gr_width(gr) > largest || gr_height(gr) > largest) return e(123);
    std::string name;
    std::FILE* f = game_string(name_value, &name, max_name_len) ? open_save_file(name) : nullptr;
    if (!f) return e(123);
    const int r = writer(gr_pixels(gr), gr_width(gr), gr_height(gr), f);
    std::fclose(f);
    if (r != 0) return e(100);
    pila[sp] = 1;
}

}  // namespace

void bi_save_pcx() { save_mapcx(graba_PCX, kPcxLargestSide); }
void bi_save_map() { save_mapcx(graba_MAP, kMapLargestSide); }
