#include "graphics/loaders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/blocks.h"
#include "files/fileio.h"
#include "files/lookup.h"
#include "files/dos_names.h"
#include "files/packfile.h"
#include "graphics/graphic_table.h"
#include "video/colors.h"
#include "vm/budget.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/memory.h"

int32_t paleta_cargada = 0;
int32_t adaptar_paleta = 0;
void (*process_fpg)(uint8_t* bytes, int32_t length) = nullptr;
void (*process_map)(uint8_t* bytes, int32_t length) = nullptr;

namespace {
GraphicsReleased release_listeners[kReleaseListeners] = {};

void graphics_released(int32_t file, int32_t first, int32_t last)
{
    for (GraphicsReleased l : release_listeners)
        if (l) l(file, first, last);
}
}  // namespace

void on_graphics_released(GraphicsReleased listener)
{
    for (GraphicsReleased& l : release_listeners)
        if (!l || l == listener) {
            l = listener;
            return;
        }
}
int64_t graphic_pixel_limit = int64_t{1} << 28;

namespace {

constexpr uint8_t kFpgMagic[7] = {'f', 'p', 'g', 0x1A, 0x0D, 0x0A, 0x00};
constexpr uint8_t kMapMagic[7] = {'m', 'a', 'p', 0x1A, 0x0D, 0x0A, 0x00};
constexpr uint8_t kPalMagic[7] = {'p', 'a', 'l', 0x1A, 0x0D, 0x0A, 0x00};
constexpr uint8_t kFntMagic[7] = {'f', 'n', 't', 0x1A, 0x0D, 0x0A, 0x00};
constexpr int kMapHeader = 1330;      // bytes before a map code's graphic header
constexpr int kFpgFirstEntry = 1352;
constexpr int kMapPixels = 1394;      // first point (then pixels) of a MAP file
constexpr uint8_t kPcxPaletteMark = 12;   // the byte before a PCX file's palette
constexpr int64_t kFileLimit = int64_t{1} << 30;

bool has_magic(const uint8_t* bytes, size_t length, const uint8_t (&magic)[7])
{
    return length >= 7 && std::memcmp(bytes, magic, 7) == 0;
}

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int16_t s16(const uint8_t* p) { return static_cast<int16_t>(u16(p)); }
int32_t s32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void put32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
void put16(uint8_t* p, int32_t v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// The name of a string value as a C string (empty when too long).
std::string name_of(int32_t name)
{
    std::string s;
    if (!game_string(name, &s, max_name_len)) s.clear();
    return s;
}

// Outcome of reading a file whole.
struct Read {
    uint8_t* bytes = nullptr;
    size_t length = 0;
    int error = 0;   // 0 read; else the error to report
};

// Reads a file whole: the pack file first, then the lookup. `prefix` > 0
// reads at most that many bytes (load_pal). `no_memory` is the error for a
// file that cannot be held.
Read read_whole(const std::string& name, int not_found, size_t prefix = 0, int no_memory = 100)
{
    Read r;
    if (npackfiles > 0 && !name.empty()) {
        packptr = nullptr;
        const int n = read_packfile(name.c_str());
        if (n == -2) {
            r.error = 100;
            return r;
        }
        if (n == 0) {
            std::free(packptr);
            packptr = nullptr;
            r.error = 200;
            return r;
        }
        if (n > 0) {
            r.bytes = packptr;
            r.length = static_cast<size_t>(n);
            packptr = nullptr;
            if (!budget_fits(r.length)) {
                std::free(r.bytes);
                r.bytes = nullptr;
                r.length = 0;
                r.error = no_memory;
                return r;
            }
            if (prefix && r.length > prefix) r.length = prefix;
            return r;
        }
    }
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back(0);
    std::FILE* f = qor_open_file(buffer.data());
    if (!f) {
        report_not_found(name, Searched::pack_folder_and_archive);
        r.error = not_found;
        return r;
    }
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    std::rewind(f);
    if (size < 0 || size > kFileLimit) {
        std::fclose(f);
        r.error = no_memory;
        return r;
    }
    size_t want = static_cast<size_t>(size);
    if (prefix && want > prefix) want = prefix;
    r.bytes = budget_fits(want) ? static_cast<uint8_t*>(std::malloc(want ? want : 1)) : nullptr;
    if (!r.bytes) {
        std::fclose(f);
        r.error = no_memory;
        return r;
    }
    r.length = std::fread(r.bytes, 1, want, f);
    std::fclose(f);
    return r;
}

}  // namespace

FileBytes read_file_whole(const std::string& name, int not_found, int no_memory)
{
    const Read r = read_whole(name, not_found, 0, no_memory);
    return {r.bytes, r.length, r.error};
}

namespace {

// The last 768 bytes of a file as a 6-bit palette (load_pal of a PCX);
// false when the file has fewer.
bool pcx_tail_palette(const std::string& name, uint8_t pal[768])
{
    Read r;
    if (npackfiles > 0) {
        packptr = nullptr;
        const int n = read_packfile(name.c_str());
        if (n > 0) {
            r.bytes = packptr;
            r.length = static_cast<size_t>(n);
        } else if (n != -1) {
            std::free(packptr);
        }
        packptr = nullptr;
        if (n != -1) {
            const bool ok = r.length >= 768;
            if (ok)
                for (int k = 0; k < 768; ++k) pal[k] = static_cast<uint8_t>(r.bytes[r.length - 768 + k] >> 2);
            std::free(r.bytes);
            return ok;
        }
    }
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back(0);
    std::FILE* f = qor_open_file(buffer.data());
    if (!f) return false;
    uint8_t raw[768];
    const bool ok = std::fseek(f, -768, SEEK_END) == 0 && std::fread(raw, 1, 768, f) == 768;
    std::fclose(f);
    if (ok)
        for (int k = 0; k < 768; ++k) pal[k] = static_cast<uint8_t>(raw[k] >> 2);
    return ok;
}

// Result of load_map_impl when it fails with the argument kept (144).
constexpr int32_t kKeepArgument = -1;

// Width and height of a PCX header (signed 16-bit fields).
void pcx_size(const uint8_t* b, int32_t* w, int32_t* h)
{
    *w = s16(b + 8) - s16(b + 4) + 1;
    *h = s16(b + 10) - s16(b + 6) + 1;
}

// Why a file that looks like a PCX image (its first byte 10, a whole
// header) does not load, on standard error: the 144 error text alone does
// not say. Other files get no line.
void report_pcx_refusal(const std::string& name, const uint8_t* b, size_t length, int32_t w, int32_t h)
{
    if (length < 128 || b[0] != 10) return;
    if (b[2] != 1)
        std::fprintf(stderr, "qora: %s: PCX with encoding %d; only run-length encoded PCX images load\n",
                     name.c_str(), b[2]);
    else if (b[3] != 8 || b[65] != 1)
        std::fprintf(stderr, "qora: %s: PCX with %d bits and %d planes; only 8-bit single-plane PCX images load\n",
                     name.c_str(), b[3], b[65]);
    else
        std::fprintf(stderr, "qora: %s: PCX of %d x %d pixels; no image to load\n", name.c_str(), w, h);
}

int32_t load_map_impl(int32_t name_value)
{
    const std::string name = name_of(name_value);
    Read r = read_whole(name, 143);
    if (r.error) {
        e(r.error);
        return 0;
    }
    uint8_t* bytes = r.bytes;
    const size_t length = r.length;
    if (has_magic(bytes, length, kMapMagic)) {
        if (process_map) process_map(bytes, static_cast<int32_t>(length));
        // A MAP whose header, points or pixels run past its bytes is refused.
        bool ok = length >= kMapPixels;
        int64_t w = 0, h = 0, n = 0;
        if (ok) {
            w = u16(bytes + 8);
            h = u16(bytes + 10);
            n = u16(bytes + 1392);
            ok = kMapPixels + 4 * n + w * h <= static_cast<int64_t>(length);
        }
        if (!ok) {
            std::free(bytes);
            e(144);
            return kKeepArgument;
        }
        if (!paleta_cargada) adopt_palette(bytes + 48);
        adaptar(bytes + kMapPixels + 4 * n, static_cast<size_t>(w * h), bytes + 48, nullptr);
        put32(bytes + 1382, static_cast<int32_t>(w));
        put32(bytes + 1386, static_cast<int32_t>(h));
        put32(bytes + 1390, static_cast<int32_t>(n));
        const int32_t code = alloc_map_code(bytes + kMapHeader);
        if (!code) {
            std::free(bytes);
            e(100);
        }
        if (code) budget_add(bytes, length);
        return code;
    }
    int32_t w = 0, h = 0;
    if (es_PCX(bytes, length)) pcx_size(bytes, &w, &h);
    if (!es_PCX(bytes, length) || w < 0 || h < 0 || (w == 0 && h == 0)) {
        report_pcx_refusal(name, bytes, length, w, h);
        std::free(bytes);
        e(144);
        return kKeepArgument;
    }
    const int64_t pixels = static_cast<int64_t>(w) * h;
    uint8_t* block = pixels <= graphic_pixel_limit && budget_fits(static_cast<uint64_t>(kMapPixels + pixels))
                         ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(kMapPixels + pixels)))
                         : nullptr;
    if (!block) {
        std::free(bytes);
        e(100);
        return 0;
    }
    std::memset(block, 0, kMapPixels);
    uint8_t pcxdac[768];
    descomprime_PCX(bytes, length, block + kMapPixels, pcxdac);
    std::free(bytes);
    if (!paleta_cargada) adopt_palette(pcxdac);
    adaptar(block + kMapPixels, static_cast<size_t>(pixels), pcxdac, nullptr);
    put32(block + 1382, w);
    put32(block + 1386, h);
    put32(block + 1390, 0);
    const int32_t code = alloc_map_code(block + kMapHeader);
    if (!code) {
        std::free(block);
        e(100);
    }
    if (code) budget_add(block, static_cast<uint64_t>(kMapPixels + pixels));
    return code;
}

// load_pal's work: 1 adopted, else 0 (error reported).
int32_t load_pal_impl(int32_t name_value)
{
    if (adaptar_paleta == 1) {
        e(183);
        return 0;
    }
    const std::string name = name_of(name_value);
    Read r = read_whole(name, 102, kFpgFirstEntry);
    if (r.error) {
        e(r.error);
        return 0;
    }
    uint8_t pal[768];
    bool found = false;
    // A file too short to hold its palette is not a palette file (error 103).
    if (has_magic(r.bytes, r.length, kPalMagic) || has_magic(r.bytes, r.length, kFpgMagic) ||
        has_magic(r.bytes, r.length, kFntMagic)) {
        if (r.length >= 8 + 768) {
            std::memcpy(pal, r.bytes + 8, 768);
            found = true;
        }
    } else if (has_magic(r.bytes, r.length, kMapMagic)) {
        if (r.length >= 48 + 768) {
            std::memcpy(pal, r.bytes + 48, 768);
            found = true;
        }
    } else if (es_PCX(r.bytes, r.length)) {
        found = pcx_tail_palette(name, pal);
    }
    std::free(r.bytes);
    if (!found) {
        e(103);
        return 0;
    }
    adopt_palette(pal);
    paleta_cargada = 1;
    return 1;
}

}  // namespace

// --- palette and colours ---

void adopt_palette(const uint8_t* pal)
{
    if (std::memcmp(pal, paleta, 768) != 0) {
        uint8_t copy[768];
        std::memcpy(copy, pal, 768);   // pal may be anything, even paleta's neighbour
        if (dacout_r <= 62 || dacout_g <= 62 || dacout_b <= 62) {
            hacer_fade = 1;
            bi_fade_off();   // pushes its result 0, dropped here
            --sp;
        }
        std::memcpy(paleta, copy, 768);
        nueva_paleta();
    }
    paleta_cargada = 1;
}

void build_translation(const uint8_t* pal, uint8_t table[256])
{
    table[0] = 0;
    for (int i = 1; i < 256; ++i) {
        find_color(pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]);
        table[i] = find_col;
    }
}

void adaptar(uint8_t* pixels, size_t count, const uint8_t* pal, const uint8_t* table)
{
    if (adaptar_paleta == 0) return;
    uint8_t own[256];
    if (!table) {
        if (palette_checksum(pal) == palcrc) return;
        build_translation(pal, own);
        table = own;
    }
    for (size_t k = 0; k < count; ++k) pixels[k] = table[pixels[k]];
}

// --- map codes ---

int32_t alloc_map_code(uint8_t* graphic)
{
    // Our choice: when all 1000 map codes are taken
    // the search ends after one round and gives 0; the callers report 100.
    int32_t c = next_map_code;
    if (c < kFirstMapCode || c >= kFile0Codes) c = kFirstMapCode;
    for (int k = 0; k < kFile0Codes - kFirstMapCode; ++k) {
        if (!g[0].grf[c]) {
            g[0].grf[c] = graphic;
            next_map_code = c;
            return c;
        }
        if (++c >= kFile0Codes) c = kFirstMapCode;
    }
    return 0;
}

void unload_map_code(int32_t code)
{
    if (code < kFirstMapCode || code >= kFile0Codes || !g[0].grf || !g[0].grf[code]) return;
    graphics_released(0, code, code);
    budget_remove(g[0].grf[code] - kMapHeader);
    std::free(g[0].grf[code] - kMapHeader);
    g[0].grf[code] = nullptr;
}

int32_t load_map_file(int32_t name)
{
    const int32_t code = load_map_impl(name);
    return code > 0 ? code : 0;
}

// --- PCX ---

bool es_PCX(const uint8_t* b, size_t length)
{
    return length >= 128 && b[2] == 1 && b[3] == 8 && b[65] == 1;
}

void descomprime_PCX(const uint8_t* bytes, size_t length, uint8_t* pixels, uint8_t pal[768])
{
    int32_t w = 0, h = 0;
    pcx_size(bytes, &w, &h);
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    const int64_t line = static_cast<int64_t>(static_cast<uint16_t>(u16(bytes + 66) * bytes[65]));
    const int64_t total = static_cast<int64_t>(h) * line;
    std::memset(pixels, 0, static_cast<size_t>(static_cast<int64_t>(w) * h));
    // Every decoded byte has its place (row S / L, column S % L) in the
    // image of L-byte lines; only the bytes of columns below w in rows below
    // h are pixels. This is the run-length decoder with every write clamped
    // to the w x h pixels: for a packet that ends exactly at a line end it
    // drops the line's padding, and a packet that crosses a line end no
    // longer runs past the destination (mended fault).
    size_t at = 128;
    int64_t s = 0;
    while (at < length && s <= total) {
        const uint8_t b = bytes[at];
        int64_t count = 1;
        uint8_t value = b;
        if (b >= 192) {
            if (at + 1 >= length) {
                at = length;
                break;
            }
            count = b & 63;
            value = bytes[at + 1];
            at += 2;
        } else {
            at += 1;
        }
        const int64_t end = s + count > total ? total : s + count;
        for (int64_t k = s; k < end; ++k) {
            const int64_t col = k % line;
            if (col < w) pixels[(k / line) * w + col] = value;
        }
        s += count;
        if (s > total) break;
    }
    // The palette: the 768 bytes after the last packet read, or the file's
    // last 768 bytes when fewer follow it (zeros where the file has none).
    // When a stray packet follows the image, the last packet read is not
    // the 12 that marks the palette, while the byte before the file's last
    // 768 is: the palette is then those last 768 bytes, as load_pal reads it.
    std::memset(pal, 0, 768);
    if (at + 768 <= length && at > 128 && bytes[at - 1] != kPcxPaletteMark && length >= 769 &&
        bytes[length - 769] == kPcxPaletteMark)
        at = length - 768;
    if (at + 768 <= length) {
        for (int k = 0; k < 768; ++k) pal[k] = static_cast<uint8_t>(bytes[at + static_cast<size_t>(k)] >> 2);
    } else {
        const size_t n = length < 768 ? length : 768;
        for (size_t k = 0; k < n; ++k) pal[768 - n + k] = static_cast<uint8_t>(bytes[length - n + k] >> 2);
    }
}

// --- built-ins ---

void bi_load_map()
{
    int32_t* a = builtin_params(1);
    const int32_t name = a[0];
    const int32_t code = load_map_impl(name);
    builtin_result(1, code == kKeepArgument ? name : code);
}

void bi_unload_map()
{
    const int32_t code = builtin_params(1)[0];
    unload_map_code(code);
    builtin_result(1, code);
}

void bi_load_fpg()
{
    const int32_t name_value = builtin_params(1)[0];
    int file = 0;
    while (file < kGraphicFiles && g[file].fpg) ++file;
    if (file == kGraphicFiles) {
        e(104);
        return builtin_result(1, 0);
    }
    const std::string name = name_of(name_value);
    Read r = read_whole(name, 105);
    if (r.error) {
        e(r.error);
        return builtin_result(1, 0);
    }
    uint8_t* bytes = r.bytes;
    const size_t length = r.length;
    // Decision: an FPG too short to hold its palette and colour ranges
    // (1352 bytes) is refused as not an FPG (106).
    if (!has_magic(bytes, length, kFpgMagic) || length < kFpgFirstEntry) {
        std::free(bytes);
        e(106);
        return builtin_result(1, name_value);
    }
    uint8_t** grf = nullptr;
    if (file == 0) {
        grf = g[0].grf;
    } else {
        grf = static_cast<uint8_t**>(std::calloc(kFileCodes, sizeof(uint8_t*)));
        if (!grf) {
            std::free(bytes);
            e(100);
            return builtin_result(1, 0);
        }
    }
    for (int c = 0; c < kFileCodes; ++c) grf[c] = nullptr;
    if (process_fpg) process_fpg(bytes, static_cast<int32_t>(length));
    if (!paleta_cargada) adopt_palette(bytes + 8);
    uint8_t table[256];
    const bool differ = palette_checksum(bytes + 8) != palcrc;
    if (differ && adaptar_paleta) build_translation(bytes + 8, table);
    g[file].fpg = bytes;
    g[file].grf = grf;
    budget_add(bytes, length);
    // The walk ends at the end of the file, at a code outside 1..999, at an
    // entry whose 64-byte header, points or pixels do not fit in the file's
    // bytes (not stored), or (decision) at a length field of 0 or less.
    size_t at = kFpgFirstEntry;
    while (at + 64 <= length) {
        uint8_t* entry = bytes + at;
        const int32_t code = s32(entry);
        if (code < 1 || code > 999) break;
        const int64_t len = s32(entry + 4);
        const int64_t w = s32(entry + 52), h = s32(entry + 56), n = s32(entry + 60);
        if (w < 0 || h < 0 || n < 0) break;
        const int64_t room = static_cast<int64_t>(length - at);
        if (64 + 4 * n > room || w * h > room - 64 - 4 * n) break;
        grf[code] = entry;
        if (differ && adaptar_paleta) adaptar(entry + 64 + 4 * n, static_cast<size_t>(w * h), bytes + 8, table);
        if (len <= 0 || len >= room) break;
        at += static_cast<size_t>(len);
    }
    builtin_result(1, file);
}

void bi_unload_fpg()
{
    const int32_t file = builtin_params(1)[0];
    builtin_result(1, 0);
    if (file < 0 || file >= kGraphicFiles) {
        e(109);
        return;
    }
    Grafico& entry = g[file];
    if (entry.grf) graphics_released(file, 0, kFileCodes - 1);
    if (entry.fpg) {
        budget_remove(entry.fpg);
        std::free(entry.fpg);
        entry.fpg = nullptr;
    } else {
        e(109);
    }
    if (entry.grf) {
        if (file == 0) {
            for (int c = 0; c < kFileCodes; ++c) entry.grf[c] = nullptr;
        } else {
            std::free(entry.grf);
            entry.grf = nullptr;
        }
    }
}

void bi_new_map()
{
    const int32_t* a = builtin_params(5);
    const int32_t w = a[0], h = a[1], cx = a[2], cy = a[3], colour = a[4];
    if (w < 1 || w > 32768 || h < 1 || h > 32768) {
        e(153);
        return builtin_result(5, 0);
    }
    if (colour < 0 || colour > 255) {
        e(154);
        return builtin_result(5, 0);
    }
    if (cx < 0 || cx >= w || cy < 0 || cy >= h) {
        e(155);
        return builtin_result(5, 0);
    }
    const int64_t pixels = static_cast<int64_t>(w) * h;
    uint8_t* block =
        budget_fits(static_cast<uint64_t>(1398 + pixels)) ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(1398 + pixels))) : nullptr;
    if (!block) {
        e(100);
        return builtin_result(5, 0);
    }
    std::memset(block, 0, 1382);
    put32(block + 1382, w);
    put32(block + 1386, h);
    put32(block + 1390, 1);
    put16(block + 1394, cx);
    put16(block + 1396, cy);
    std::memset(block + 1398, colour, static_cast<size_t>(pixels));
    const int32_t code = alloc_map_code(block + kMapHeader);
    if (!code) {
        std::free(block);
        e(100);
    } else {
        budget_add(block, static_cast<uint64_t>(1398 + pixels));
    }
    builtin_result(5, code);
}

void bi_graphic_info()
{
    int32_t* a = builtin_params(3);
    const int32_t file = a[0], code = a[1], info = a[2];
    builtin_result(3, 0);
    const uint8_t* gr = graphic_lookup(file, code);
    if (!gr) return;
    const bool point = gr_points(gr) != 0 && gr_point_x(gr, 0) != -1;
    int32_t v = 0;
    switch (info) {
        case 0: v = gr_width(gr); break;
        case 1: v = gr_height(gr); break;
        case 2: v = point ? gr_point_x(gr, 0) : gr_width(gr) / 2; break;
        case 3: v = point ? gr_point_y(gr, 0) : gr_height(gr) / 2; break;
        default: e(138); return;
    }
    pila[sp] = v;
}

void bi_load_pal()
{
    const int32_t name = builtin_params(1)[0];
    builtin_result(1, load_pal_impl(name));
}

void bi_force_pal()
{
    const int32_t name = builtin_params(1)[0];
    adaptar_paleta = 0;
    if (name == 0) return builtin_result(1, 0);
    const int32_t r = load_pal_impl(name);
    if (r != 0) adaptar_paleta = 1;
    builtin_result(1, r);
}

void bi_convert_palette()
{
    const int32_t* a = builtin_params(3);
    const int32_t file = a[0], code = a[1], table = a[2];
    if (!mem_range_ok(table, 1024)) {
        e(136);
        return builtin_result(3, file);
    }
    uint8_t* gr = graphic_lookup(file, code);
    if (gr) {
        const int64_t n = static_cast<int64_t>(gr_width(gr)) * gr_height(gr);
        uint8_t* p = gr_pixels(gr);
        for (int64_t k = 0; k < n; ++k) p[k] = static_cast<uint8_t>(mem[table + p[k]] & 0xFF);
    }
    builtin_result(3, file);
}

void loaders_reset()
{
    graphic_pixel_limit = int64_t{1} << 28;
    paleta_cargada = 0;
    adaptar_paleta = 0;
    process_fpg = nullptr;
    process_map = nullptr;
    for (GraphicsReleased& l : release_listeners) l = nullptr;
}
