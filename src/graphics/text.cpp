#include "graphics/text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/fileio.h"
#include "files/dos_names.h"
#include "graphics/font.h"
#include "graphics/loaders.h"
#include "video/colors.h"
#include "video/screen.h"
#include "vm/budget.h"
#include "vm/builtin_args.h"
#include "vm/clock.h"
#include "vm/errors.h"
#include "vm/memory.h"
#include "vm/error_texts.h"
#include "vm/image_strings.h"

namespace {

constexpr int kMapHeader = 1330;      // bytes before a map code's graphic header
constexpr int32_t kMapSideLimit = 32768;
constexpr int kDemoMessage = 91;

// The bytes a text shows at this moment. Kind 1: the decimal digits of the
// integer in cell `value`, "-" first when it is negative. Kind 0: the
// string at `value`. A value that is not in memory shows nothing.
struct Shown {
    uint8_t one[2];
    char digits[12];
    StrView view{nullptr, 0};
};

void shown_text(const TextObject& t, Shown* out)
{
    const int64_t address = static_cast<int64_t>(t.value) * 4;
    if (t.kind == 1) {
        if (bytes_available(address) < 4) return;
        int32_t v;
        std::memcpy(&v, memb + address, 4);
        const int n = std::snprintf(out->digits, sizeof out->digits, "%d", v);
        out->view = {reinterpret_cast<const uint8_t*>(out->digits), n};
        return;
    }
    if (static_cast<uint32_t>(t.value) <= 255) {
        out->view = string_value(t.value, out->one);
        return;
    }
    const int64_t room = bytes_available(address);
    if (room <= 0) return;
    const uint8_t* p = memb + address;
    const void* nul = std::memchr(p, 0, static_cast<size_t>(room));
    const int64_t len = nul ? static_cast<const uint8_t*>(nul) - p : room;
    out->view = {p, static_cast<int32_t>(len > INT32_MAX ? INT32_MAX : len)};
}

// One glyph with its top left at (x, y) into a bw x bh buffer, pixels of
// value 0 skipped. Glyphs wholly inside go without per-pixel clipping.
void draw_glyph(const uint8_t* font, const Glyph& gl, int64_t x, int64_t y, uint8_t* buf, int32_t bw, int32_t bh)
{
    const uint8_t* src = font + gl.offset;
    int64_t c0 = 0, c1 = gl.w, r0 = 0, r1 = gl.h;
    if (x < 0) c0 = -x;
    if (x + c1 > bw) c1 = bw - x;
    if (y < 0) r0 = -y;
    if (y + r1 > bh) r1 = bh - y;
    if (c0 >= c1 || r0 >= r1) return;
    for (int64_t r = r0; r < r1; ++r) {
        const uint8_t* s = src + r * gl.w;
        uint8_t* d = buf + (y + r) * bw + x;
        for (int64_t c = c0; c < c1; ++c)
            if (s[c]) d[c] = s[c];
    }
}

// The characters left to right from pen x: a glyph of width 0 only moves
// the pen by the space width. Characters wholly left of the buffer are
// passed over; drawing ends at the first one whose pen is at or past the
// right edge.
void draw_string(int32_t n, const StrView& s, int64_t x, int64_t y, uint8_t* buf, int32_t bw, int32_t bh)
{
    const uint8_t* font = fonts[n];
    const Glyph* glyphs = font_glyphs[n];
    const int32_t space = f_i[n].space_width;
    int64_t pen = x;
    for (int32_t k = 0; k < s.len; ++k) {
        if (pen >= bw) break;
        const Glyph& gl = glyphs[s.p[k]];
        if (gl.w == 0) {
            pen += space;
            continue;
        }
        if (pen + gl.w > 0) draw_glyph(font, gl, pen, y + gl.voff, buf, bw, bh);
        pen += gl.w;
    }
}

// Font number of a text object, or -1 when its font is no longer loaded
// (unloaded, or its number reused by another load).
int32_t live_font(const TextObject& t)
{
    const int32_t n = t.font_number;
    if (n < 0 || n >= kFonts || !fonts[n] || fonts[n] != t.font || font_generation[n] != t.generation) return -1;
    return n;
}

void draw_text(TextObject& t, const StrView& s)
{
    t.drawn_w = 0;
    const int32_t n = live_font(t);
    if (n < 0) return;
    checkpal_font(n);
    const int64_t w = text_width(n, s.p, s.len);
    const int64_t h = f_i[n].height;
    const int32_t a = t.alignment >= 0 && t.alignment <= 8 ? t.alignment : 0;
    int64_t x = t.x, y = t.y;
    if (a % 3 == 1) x -= w / 2;
    if (a % 3 == 2) x -= w;
    if (a / 3 == 1) y -= h / 2;
    if (a / 3 == 2) y -= h;
    if (y >= vga_al || y + h <= 0 || w == 0) return;
    t.drawn_x = static_cast<int32_t>(x);
    t.drawn_y = static_cast<int32_t>(y);
    t.drawn_w = static_cast<int32_t>(w > INT32_MAX ? INT32_MAX : w);
    t.drawn_h = static_cast<int32_t>(h);
    draw_string(n, s, x, y, copia, vga_an, vga_al);
}

// The first text object that write and write_int may take: object 1 when
// free; from 2 on, one at the same place and alignment whatever it holds,
// else a free one. 0 when none is left.
int32_t choose_text(int32_t x, int32_t y, int32_t a)
{
    if (!texto[1].font) return 1;
    for (int32_t i = 2; i < kDemoText; ++i) {
        const TextObject& t = texto[i];
        if ((t.x == x && t.y == y && t.alignment == a) || !t.font) return i;
    }
    return 0;
}

// write and write_int: font, x, y, alignment, value.
void make_text(int32_t kind)
{
    const int32_t* p = builtin_params(5);
    int32_t f = p[0];
    const int32_t x = p[1], y = p[2], value = p[4];
    int32_t a = p[3];
    if (f < 0 || f >= kFonts || !fonts[f]) {
        e(116);
        f = 0;
    }
    const int32_t i = choose_text(x, y, a);
    if (!i) {
        e(118);
        return builtin_result(5, 0);
    }
    TextObject& t = texto[i];
    t.kind = kind;
    t.value = value;
    if (a < 0 || a > 8) {
        e(117);
        a = 0;
    }
    t.font = fonts[f];
    t.font_number = f;
    t.generation = font_generation[f];
    t.alignment = a;
    t.x = x;
    t.y = y;
    t.drawn_w = 0;
    builtin_result(5, i);
}

// load_fnt's work: the font number, 0 on an error, or -1 when the result
// cell keeps the argument (115).
int32_t load_fnt_impl(int32_t name_value)
{
    int32_t n = 1;
    while (n < kFonts && fonts[n]) ++n;
    if (n == kFonts) {
        e(113);
        return 0;
    }
    std::string name;
    if (!game_string(name_value, &name, max_name_len)) name.clear();
    const FileBytes r = read_file_whole(name, 114, 118);
    if (r.error) {
        e(r.error);
        return 0;
    }
    // A file too short for the glyph table is no font either.
    if (!fnt_header_ok(r.bytes, r.length) || r.length > INT32_MAX) {
        std::free(r.bytes);
        e(115);
        return -1;
    }
    if (process_fnt) process_fnt(r.bytes, static_cast<int32_t>(r.length));
    fonts[n] = r.bytes;
    budget_add(r.bytes, r.length);
    ++font_generation[n];
    FontInfo& fi = f_i[n];
    fi = {};
    fnt_glyphs(r.bytes, r.length, font_glyphs[n], &fi);
    fi.own_checksum = fi.checksum = palette_checksum(r.bytes + 8);
    fi.file_size = static_cast<int32_t>(r.length);
    if (name.size() <= 79) std::memcpy(fi.name, name.c_str(), name.size() + 1);
    if (adaptar_paleta == 1) {
        adaptar(r.bytes + kFontPixels, r.length - kFontPixels, r.bytes + 8, nullptr);
        fi.checksum = palcrc;
    }
    return n;
}

}  // namespace

int64_t text_width(int32_t n, const uint8_t* s, int32_t len)
{
    const Glyph* glyphs = font_glyphs[n];
    const int64_t space = f_i[n].space_width;
    int64_t w = 0;
    for (int32_t k = 0; k < len; ++k) {
        const int32_t gw = glyphs[s[k]].w;
        w += gw ? gw : space;
    }
    return w;
}

void pinta_textos(int32_t first)
{
    if (first == kDemoText) {
        TextObject& t = texto[kDemoText];
        t.drawn_w = 0;
        // Blinks: not drawn while bit 6 of the clock is set.
        if (!t.font || (reloj & 64)) return;
        const char* msg = error_text(kDemoMessage);
        if (!msg) msg = "";
        draw_text(t, {reinterpret_cast<const uint8_t*>(msg), static_cast<int32_t>(std::strlen(msg))});
        return;
    }
    for (int32_t i = first < 0 ? 0 : first; i < kDemoText; ++i) {
        TextObject& t = texto[i];
        if (!t.font) continue;
        Shown s;
        shown_text(t, &s);
        draw_text(t, s.view);
    }
}

void text_out(const char* s, int32_t x, int32_t y)
{
    if (!s || !fonts[0] || !copia) return;
    const size_t len = std::strlen(s);
    draw_string(0, {reinterpret_cast<const uint8_t*>(s), static_cast<int32_t>(len > INT32_MAX ? INT32_MAX : len)}, x, y,
                copia, vga_an, vga_al);
}

// load_fnt(name): font number 1..31.
void bi_load_fnt()
{
    const int32_t name = builtin_params(1)[0];
    const int32_t n = load_fnt_impl(name);
    builtin_result(1, n < 0 ? name : n);
}

// write(font, x, y, alignment, string): text number.
void bi_write() { make_text(0); }

// write_int(font, x, y, alignment, cell of an integer): text number.
void bi_write_int() { make_text(1); }

// delete_text(n): 1..255 one text, 0 all of them.
void bi_delete_text()
{
    const int32_t n = builtin_params(1)[0];
    if (n == 0) {
        for (int32_t i = 1; i < kDemoText; ++i) texto[i].font = nullptr;
    } else if (n > 0 && n < kDemoText) {
        texto[n].font = nullptr;
    } else {
        e(119);
    }
    builtin_result(1, n);
}

// move_text(n, x, y): n.
void bi_move_text()
{
    const int32_t* p = builtin_params(3);
    const int32_t n = p[0];
    if (n < 1 || n >= kDemoText) {
        e(119);
    } else {
        texto[n].x = p[1];
        texto[n].y = p[2];
    }
    builtin_result(3, n);
}

// unload_fnt(n): n. Font 0 and free numbers are left alone.
void bi_unload_fnt()
{
    const int32_t n = builtin_params(1)[0];
    if (n >= 1 && n < kFonts && fonts[n]) {
        budget_remove(fonts[n]);
        std::free(fonts[n]);
        fonts[n] = nullptr;
        std::memset(font_glyphs[n], 0, sizeof font_glyphs[n]);
        f_i[n] = {};
        ++font_generation[n];
    }
    builtin_result(1, n);
}

// write_in_map(font, string, alignment): map code of a new graphic that
// holds the string, its centre where the alignment puts it.
void bi_write_in_map()
{
    const int32_t* p = builtin_params(3);
    const int32_t f = p[0], str = p[1], a = p[2];
    if (f < 0 || f >= kFonts || !fonts[f]) {
        e(116);
        return builtin_result(3, f);
    }
    if (a < 0 || a > 8) {
        e(117);
        return builtin_result(3, f);
    }
    checkpal_font(f);
    uint8_t one[2];
    const StrView s = string_value(str, one);
    int64_t w = text_width(f, s.p, s.len);
    int64_t h = f_i[f].height;
    // An empty string (or a font without height) still makes a graphic:
    // one pixel wide and the font's height, all transparent.
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    if (w > kMapSideLimit || h > kMapSideLimit) {
        e(153);
        return builtin_result(3, 0);
    }
    const int64_t cx = a % 3 == 0 ? 0 : a % 3 == 1 ? w / 2 : w - 1;
    const int64_t cy = a / 3 == 0 ? 0 : a / 3 == 1 ? h / 2 : h - 1;
    const int64_t pixels = w * h;
    const uint64_t bytes = static_cast<uint64_t>(kMapHeader + 68 + pixels);
    uint8_t* block = budget_fits(bytes) ? static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1)) : nullptr;
    if (!block) {
        e(100);
        return builtin_result(3, 0);
    }
    uint8_t* gr = block + kMapHeader;
    const int32_t fields[3] = {static_cast<int32_t>(w), static_cast<int32_t>(h), 1};
    std::memcpy(gr + 52, fields, sizeof fields);
    const int16_t centre[2] = {static_cast<int16_t>(cx), static_cast<int16_t>(cy)};
    std::memcpy(gr + 64, centre, sizeof centre);
    draw_string(f, s, 0, 0, gr + 68, static_cast<int32_t>(w), static_cast<int32_t>(h));
    const int32_t code = alloc_map_code(gr);
    if (!code) {
        std::free(block);
        e(100);
    } else {
        budget_add(block, bytes);
    }
    builtin_result(3, code);
}
