#include "scene/scroll.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/graphic_table.h"
#include "render/frame.h"
#include "render/sprite.h"
#include "video/screen.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/layout.h"
#include "vm/memory.h"
#include "vm/processes.h"

Scroll iscroll[kScrollPlanes] = {};
void (*post_process_scroll)() = nullptr;

namespace {

constexpr int32_t kWrapFgX = 1, kWrapFgY = 2, kWrapBgX = 4, kWrapBgY = 8;

int32_t* scroll_record(int32_t n) { return mem + layout::scroll + n * layout::scroll_len; }

bool valid_plane(int32_t n) { return n >= 0 && n < kScrollPlanes; }

// One layer of a plane seen through the same fields for both layers.
struct LayerRef {
    uint8_t* buffer;
    uint8_t*& origin;
    int32_t& rows;
    const uint8_t* pixels;
    int32_t gw, gh;
    int32_t& x;
    int32_t& y;
    bool wrap_x, wrap_y;
};

LayerRef layer_of(Scroll& s, int layer)
{
    if (layer == 0)
        return {s.fg_buffer, s.fg_origin, s.fg_rows, s.fg_pixels, s.fg_w,         s.fg_h,
                s.fg_x,      s.fg_y,      (s.flags & kWrapFgX) != 0, (s.flags & kWrapFgY) != 0};
    return {s.bg_buffer, s.bg_origin, s.bg_rows, s.bg_pixels, s.bg_w,         s.bg_h,
            s.bg_x,      s.bg_y,      (s.flags & kWrapBgX) != 0, (s.flags & kWrapBgY) != 0};
}

// A position on one axis: stopped at the graphic's edges when the axis does
// not wrap (the window then always fits, since a graphic narrower than the
// window forces the wrap), kept within kFarPosition when it wraps.
int32_t clamp_axis(int64_t v, int32_t win, int32_t size, bool wraps)
{
    if (wraps) return static_cast<int32_t>(std::clamp<int64_t>(v, -kFarPosition, kFarPosition));
    if (v < 0) v = 0;
    if (v + win >= size) v = int64_t{size} - win;
    return static_cast<int32_t>(std::max<int64_t>(v, 0));
}

// v reduced into 0..size-1 (-1 becomes size - 1).
int32_t wrap_into(int64_t v, int32_t size)
{
    const int64_t r = v % size;
    return static_cast<int32_t>(r < 0 ? r + size : r);
}

const uint8_t* graphic_row(const LayerRef& L, int32_t gy) { return L.pixels + static_cast<size_t>(gy) * static_cast<size_t>(L.gw); }

// w pixels of graphic row gy from column gx on, repeating the row.
void copy_graphic_row(uint8_t* dst, const LayerRef& L, int32_t gx, int32_t gy, int32_t w)
{
    const uint8_t* row = graphic_row(L, gy);
    while (w > 0) {
        const int32_t n = std::min(w, L.gw - gx);
        std::memcpy(dst, row + gx, static_cast<size_t>(n));
        dst += n;
        w -= n;
        gx = 0;
    }
}

// --- Ring buffers ---

// Window row k of a ring: rows from `rows` on lie past the wrap.
uint8_t* ring_row(uint8_t* origin, int32_t rows, int32_t w, int32_t h, int32_t k)
{
    uint8_t* r = origin + static_cast<ptrdiff_t>(k) * w;
    if (k >= rows) r -= static_cast<ptrdiff_t>(w) * h;
    return r;
}

// n pixels of graphic row gy from column gx on, repeating the row; a short
// span byte by byte, as the columns of a horizontal move are a few pixels
// in every row.
void copy_graphic_span(uint8_t* dst, const LayerRef& L, int32_t gx, int32_t gy, int32_t n)
{
    if (n > 16) return copy_graphic_row(dst, L, gx, gy, n);
    const uint8_t* row = graphic_row(L, gy);
    for (int32_t i = 0; i < n; ++i) {
        dst[i] = row[gx];
        if (++gx == L.gw) gx = 0;
    }
}

// The n exposed columns of a horizontal move, from window column `col` of
// every row: graphic columns gx.. of graphic rows y, y + 1, ...
void write_columns(uint8_t* origin, int32_t rows, const LayerRef& L, int32_t w, int32_t h, int32_t col, int32_t gx,
                   int32_t y, int32_t n)
{
    int32_t gy = wrap_into(y, L.gh);
    for (int32_t k = 0; k < h; ++k) {
        copy_graphic_span(ring_row(origin, rows, w, h, k) + col, L, gx, gy, n);
        if (++gy == L.gh) gy = 0;
    }
}

// n one-pixel steps right (0 < n < w) from position (x, y). Each step moves
// the origin one byte on; a step that brings it onto a row boundary copies
// the spare row to buffer row 0, as the window row that ran on into the
// spare row now lies wholly past the wrap (at the spare row itself the
// origin goes back to the buffer start). Since n < w, at most one step of
// the n does so. The n new columns (graphic columns x + w ..) are written
// once at the end, at the right of every row, where the single steps would
// have left them.
uint8_t* scroll_right(uint8_t* buffer, uint8_t* origin, int32_t& rows, const LayerRef& L, int32_t w, int32_t h,
                      int32_t x, int32_t y, int32_t n)
{
    const size_t wh = static_cast<size_t>(w) * static_cast<size_t>(h);
    size_t off = static_cast<size_t>(origin - buffer);
    const size_t to_boundary = static_cast<size_t>(w) - off % static_cast<size_t>(w);
    if (static_cast<size_t>(n) >= to_boundary) {
        std::memcpy(buffer, buffer + wh, static_cast<size_t>(w));
        if (off + to_boundary == wh) {
            off = static_cast<size_t>(n) - to_boundary;
            rows = h;
        } else {
            off += static_cast<size_t>(n);
            --rows;
        }
    } else {
        off += static_cast<size_t>(n);
    }
    origin = buffer + off;
    write_columns(origin, rows, L, w, h, w - n, wrap_into(int64_t{x} + w, L.gw), y, n);
    return origin;
}

// n one-pixel steps left (0 < n < w) from position (x, y). A step taken with
// the origin on a row boundary first copies buffer row 0 (then a whole window
// row) into the spare row, where that row now continues; from the buffer
// start the origin goes to the last byte of buffer row h - 1. At most one of
// the n steps does so. The n new columns (graphic columns x - n .. x - 1)
// are written once at the left of every row.
uint8_t* scroll_left(uint8_t* buffer, uint8_t* origin, int32_t& rows, const LayerRef& L, int32_t w, int32_t h,
                     int32_t x, int32_t y, int32_t n)
{
    const size_t wh = static_cast<size_t>(w) * static_cast<size_t>(h);
    size_t off = static_cast<size_t>(origin - buffer);
    const size_t past_boundary = off % static_cast<size_t>(w);   // steps before one is taken on a boundary
    if (past_boundary < static_cast<size_t>(n)) {
        std::memcpy(buffer + wh, buffer, static_cast<size_t>(w));
        if (off == past_boundary) {
            off = wh - (static_cast<size_t>(n) - past_boundary);
            rows = 1;
        } else {
            off -= static_cast<size_t>(n);
            ++rows;
        }
    } else {
        off -= static_cast<size_t>(n);
    }
    origin = buffer + off;
    write_columns(origin, rows, L, w, h, 0, wrap_into(int64_t{x} - n, L.gw), y, n);
    return origin;
}

uint8_t* scroll_down(uint8_t* buffer, uint8_t* origin, int32_t& rows, const LayerRef& L, int32_t w, int32_t h,
                     int32_t x, int32_t y)
{
    const ptrdiff_t wh = static_cast<ptrdiff_t>(w) * h;
    origin += w;
    if (origin - buffer >= wh) {
        origin -= wh;
        rows = h;
    } else {
        --rows;
    }
    uint8_t* dst = origin + static_cast<ptrdiff_t>(w) * (h - 1);
    if (dst - buffer >= wh) dst -= wh;
    copy_graphic_row(dst, L, wrap_into(x, L.gw), wrap_into(int64_t{y} + h, L.gh), w);
    return origin;
}

uint8_t* scroll_up(uint8_t* buffer, uint8_t* origin, int32_t& rows, const LayerRef& L, int32_t w, int32_t h,
                   int32_t x, int32_t y)
{
    const ptrdiff_t wh = static_cast<ptrdiff_t>(w) * h;
    origin -= w;
    if (origin < buffer) {
        origin += wh;
        rows = 1;
    } else {
        ++rows;
    }
    copy_graphic_row(origin, L, wrap_into(x, L.gw), wrap_into(int64_t{y} - 1, L.gh), w);
    return origin;
}

// --- Layers ---

void set_layer(Scroll& s, int32_t n, int layer, int64_t x, int64_t y)
{
    LayerRef L = layer_of(s, layer);
    const int32_t w = s.win_w, h = s.win_h;
    L.origin = L.buffer;
    L.rows = h;
    L.x = clamp_axis(x, w, L.gw, L.wrap_x);
    L.y = clamp_axis(y, h, L.gh, L.wrap_y);
    const int32_t gx = wrap_into(L.x, L.gw);
    int32_t gy = wrap_into(L.y, L.gh);
    for (int32_t k = 0; k < h; ++k) {
        copy_graphic_row(L.buffer + static_cast<size_t>(k) * static_cast<size_t>(w), L, gx, gy, w);
        if (++gy == L.gh) gy = 0;
    }
    // Only this layer's two cells: the other layer's may hold a position the
    // game has just written and that is still to be reached this frame.
    int32_t* rec = scroll_record(n);
    rec[layer == 0 ? 6 : 8] = L.x;
    rec[layer == 0 ? 7 : 9] = L.y;
}

void free_plane(Scroll& s)
{
    std::free(s.fg_buffer);
    std::free(s.bg_buffer);
    s = Scroll{};
}

void stop_plane(int32_t n)
{
    free_plane(iscroll[n]);
    kill_invisible();
    int32_t* rec = scroll_record(n);
    rec[6] = rec[7] = rec[8] = rec[9] = 0;
}

// --- Camera ---

// The camera counts only while it is a live process: a block of the process
// area whose own-identifier cell names it and whose status is not free or
// killed (a removed process keeps its identifier cell until the block is
// reused, so that cell alone does not tell).
bool live_camera(int32_t c)
{
    if (iloc_len <= 0 || c < id_start || c > id_end || (c - id_start) % iloc_len != 0) return false;
    const int32_t st = mem[c + layout::status];
    return mem[c + layout::self_id] == c && st != layout::status_free && st != layout::status_killed;
}

// The wanted displacement on one axis: sp is the camera's window position,
// [lo, hi) region1's span, [lo2, hi2) region2's (has2 false: none).
int64_t follow_axis(int64_t sp, int64_t centred, bool has1, int64_t lo, int64_t hi, bool has2, int64_t lo2,
                    int64_t hi2, int32_t speed)
{
    int64_t d = 0;
    if (has1)
        d = sp < lo ? sp - lo : sp >= hi ? sp - hi + 1 : 0;
    else
        d = centred;
    if (has2) {
        if (sp < lo2)
            d = sp - lo2;
        else if (sp >= hi2)
            d = sp - hi2 + 1;
        else if (speed > 0)
            d = std::clamp<int64_t>(d, -speed, speed);
    }
    return d;
}

// --- Drawing ---

// Visible part of the window on the current screen (window rows k0..k1 - 1,
// columns x0..x1 - 1); false when none.
struct Visible {
    int32_t k0, k1, x0, x1;
};

bool visible_part(const Scroll& s, Visible& v)
{
    const int64_t left = std::max<int64_t>(0, -int64_t{s.win_x});
    const int64_t right = std::min<int64_t>(s.win_w, int64_t{vga_an} - s.win_x);
    const int64_t top = std::max<int64_t>(0, -int64_t{s.win_y});
    const int64_t bottom = std::min<int64_t>(s.win_h, int64_t{vga_al} - s.win_y);
    if (!copia || left >= right || top >= bottom) return false;
    v = {static_cast<int32_t>(top), static_cast<int32_t>(bottom), static_cast<int32_t>(left),
         static_cast<int32_t>(right)};
    return true;
}

// Window row k's first pixel in the back buffer.
uint8_t* screen_row(const Scroll& s, int32_t k)
{
    return copia + static_cast<size_t>(s.win_y + k) * static_cast<size_t>(vga_an) + s.win_x;
}

void scroll_simple(Scroll& s)
{
    Visible v;
    if (!visible_part(s, v)) return;
    for (int32_t k = v.k0; k < v.k1; ++k)
        std::memcpy(screen_row(s, k) + v.x0, scroll_row(s, 0, k) + v.x0, static_cast<size_t>(v.x1 - v.x0));
}

// The front pixel where it is not 0, else the back pixel: f | (b & mask),
// the mask all ones where f is 0.
inline uint8_t front_or_back(uint8_t f, uint8_t b) { return static_cast<uint8_t>(f | (b & -static_cast<uint8_t>(f == 0))); }

// front_or_back for n pixels. Whole blocks of 16 are one select that both
// compilers do with vector instructions at -O2 (the ternary form is not
// vectorised by every one); a row that does not end on a block ends with
// one more block that overlaps the last (its pixels are written twice,
// alike). `out` never overlaps the rings.
void select_row(uint8_t* out, const uint8_t* fg, const uint8_t* bg, int32_t n)
{
    constexpr int32_t kBlock = 16;
    if (n < kBlock) {
        for (int32_t i = 0; i < n; ++i) out[i] = front_or_back(fg[i], bg[i]);
        return;
    }
    const auto block = [&](int32_t at) {
        uint8_t f[kBlock], b[kBlock], o[kBlock];
        std::memcpy(f, fg + at, kBlock);
        std::memcpy(b, bg + at, kBlock);
        for (int32_t i = 0; i < kBlock; ++i) o[i] = front_or_back(f[i], b[i]);
        std::memcpy(out + at, o, kBlock);
    };
    int32_t at = 0;
    for (; at + kBlock <= n; at += kBlock) block(at);
    if (at < n) block(n - kBlock);
}

void scroll_parallax(Scroll& s)
{
    Visible v;
    if (!visible_part(s, v)) return;
    for (int32_t k = v.k0; k < v.k1; ++k)
        select_row(screen_row(s, k) + v.x0, scroll_row(s, 0, k) + v.x0, scroll_row(s, 1, k) + v.x0, v.x1 - v.x0);
}

bool shown_in(int32_t mask, int32_t n) { return mask == 0 || ((mask >> n) & 1) != 0; }

// The plane's processes, the deepest first; among equal depths the lower
// block first, so the higher block ends up on top.
void pinta_sprites_scroll(int32_t n)
{
    if (post_process_scroll) post_process_scroll();
    if (iloc_len <= 0) return;
    static std::vector<std::pair<int32_t, int32_t>> order;   // (z, block)
    order.clear();
    for (int32_t q = id_start; q <= id_end; q += iloc_len) {
        int32_t* b = mem + q;
        b[layout::plane_done] = 0;
        const int32_t st = b[layout::status];
        if ((st == layout::status_alive || st == layout::status_frozen) && b[layout::coord_type] == 1
            && shown_in(b[layout::plane_mask], n))
            order.push_back({b[layout::z], q});
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const int32_t saved_ide = ide;
    for (const auto& [z, q] : order) {
        (void)z;
        ide = q;
        pinta_sprite();
        mem[q + layout::plane_done] = 1;
    }
    ide = saved_ide;
}

// The graphic a start argument names, or null: code 0, an empty code and a
// graphic without pixels name none.
uint8_t* named_graphic(int32_t file, int32_t code)
{
    if (code == 0) return nullptr;
    uint8_t* gr = g[file].grf[code];
    if (!gr || gr_width(gr) < 1 || gr_height(gr) < 1) return nullptr;
    return gr;
}

void start_position(const uint8_t* gr, int32_t& x, int32_t& y)
{
    x = y = 0;
    if (gr_points(gr) > 0) {
        x = static_cast<uint16_t>(gr_point_x(gr, 0));
        y = static_cast<uint16_t>(gr_point_y(gr, 0));
    }
}

// The work of start_scroll after the plane is off; returns the error to
// report, or 0.
int start_plane(int32_t n, int32_t file, int32_t code1, int32_t code2, int32_t reg)
{
    if (reg < 0 || reg >= kRegions) return 108;
    // The window is the region cut to the current screen: a region kept from
    // a larger screen never lets the plane write past the back buffer.
    const int32_t left = std::max(region[reg][0], 0), right = std::min(region[reg][1], vga_an);
    const int32_t top = std::max(region[reg][2], 0), bottom = std::min(region[reg][3], vga_al);
    if (right <= left || bottom <= top) return 146;
    if (file < 0 || file >= kGraphicFiles) return 109;
    const int32_t limit = file == 0 ? kFile0Codes : kFileCodes;
    max_grf = limit;
    if (code1 < 0 || code1 >= limit || code2 < 0 || code2 >= limit) return 110;
    if (!g[file].grf) return 111;
    const uint8_t* gr1 = named_graphic(file, code1);
    const uint8_t* gr2 = named_graphic(file, code2);
    if (!gr1 && !gr2) return 112;

    Scroll& s = iscroll[n];
    s.win_x = left;
    s.win_y = top;
    s.win_w = right - left;
    s.win_h = bottom - top;
    s.file = file;
    const int32_t kind = gr1 && gr2 ? 2 : 1;
    const uint8_t* fg = gr1 ? gr1 : gr2;
    s.fg_code = gr1 ? code1 : code2;
    s.bg_code = kind == 2 ? code2 : 0;
    s.fg_w = gr_width(fg);
    s.fg_h = gr_height(fg);
    s.fg_pixels = gr_pixels(fg);
    if (s.win_w > s.fg_w) s.flags |= kWrapFgX;
    if (s.win_h > s.fg_h) s.flags |= kWrapFgY;
    const size_t ring = static_cast<size_t>(s.win_w) * static_cast<size_t>(s.win_h + 1);
    s.fg_buffer = static_cast<uint8_t*>(std::malloc(ring));
    if (!s.fg_buffer) {
        free_plane(s);
        return 100;
    }
    std::memset(s.fg_buffer, 0, ring);
    int32_t x, y;
    start_position(fg, x, y);
    set_layer(s, n, 0, x, y);
    if (kind == 2) {
        s.bg_w = gr_width(gr2);
        s.bg_h = gr_height(gr2);
        s.bg_pixels = gr_pixels(gr2);
        if (s.win_w > s.bg_w) s.flags |= kWrapBgX;
        if (s.win_h > s.bg_h) s.flags |= kWrapBgY;
        s.bg_buffer = static_cast<uint8_t*>(std::malloc(ring));
        if (!s.bg_buffer) {
            free_plane(s);
            return 100;
        }
        std::memset(s.bg_buffer, 0, ring);
        start_position(gr2, x, y);
        set_layer(s, n, 1, x, y);
    }
    s.kind = kind;
    int32_t* rec = scroll_record(n);
    rec[6] = s.fg_x;
    rec[7] = s.fg_y;
    rec[8] = s.bg_x;
    rec[9] = s.bg_y;
    return 0;
}

}  // namespace

bool scroll_view(int32_t n, PlaneView* out)
{
    if (!valid_plane(n) || iscroll[n].kind == 0) return false;
    const Scroll& s = iscroll[n];
    *out = {s.win_x, s.win_y, s.win_w, s.win_h, s.fg_x, s.fg_y};
    return true;
}

const uint8_t* scroll_row(const Scroll& s, int layer, int32_t k)
{
    return layer == 0 ? ring_row(s.fg_origin, s.fg_rows, s.win_w, s.win_h, k)
                      : ring_row(s.bg_origin, s.bg_rows, s.win_w, s.win_h, k);
}

void set_scroll(int32_t n, int32_t layer, int32_t x, int32_t y)
{
    if (!valid_plane(n) || layer < 0 || layer >= iscroll[n].kind) return;
    Scroll& s = iscroll[n];
    set_layer(s, n, layer, x, y);
}

void move_scroll(int32_t n, int32_t layer, int64_t dx, int64_t dy)
{
    if (!valid_plane(n) || layer < 0 || layer >= iscroll[n].kind) return;
    Scroll& s = iscroll[n];
    LayerRef L = layer_of(s, layer);
    const int32_t w = s.win_w, h = s.win_h;
    const int32_t nx = clamp_axis(int64_t{L.x} + dx, w, L.gw, L.wrap_x);
    const int32_t ny = clamp_axis(int64_t{L.y} + dy, h, L.gh, L.wrap_y);
    const int64_t ndx = int64_t{nx} - L.x, ndy = int64_t{ny} - L.y;
    if (std::abs(ndx) > w / 2 || std::abs(ndy) > h / 2) {
        set_layer(s, n, layer, nx, ny);
        return;
    }
    const int32_t ox = L.x, oy = L.y;
    L.x = nx;
    L.y = ny;
    // The columns first (with the old y), then the rows (with the new x).
    if (ndx > 0) L.origin = scroll_right(L.buffer, L.origin, L.rows, L, w, h, ox, oy, static_cast<int32_t>(ndx));
    if (ndx < 0) L.origin = scroll_left(L.buffer, L.origin, L.rows, L, w, h, ox, oy, static_cast<int32_t>(-ndx));
    for (int64_t i = 0; i < ndy; ++i)
        L.origin = scroll_down(L.buffer, L.origin, L.rows, L, w, h, nx, static_cast<int32_t>(oy + i));
    for (int64_t i = 0; i < -ndy; ++i)
        L.origin = scroll_up(L.buffer, L.origin, L.rows, L, w, h, nx, static_cast<int32_t>(oy - i));
    int32_t* rec = scroll_record(n);
    rec[layer == 0 ? 6 : 8] = L.x;
    rec[layer == 0 ? 7 : 9] = L.y;
}

void mover_scroll(int32_t n, bool two_layers)
{
    if (!valid_plane(n) || iscroll[n].kind == 0) return;
    Scroll& s = iscroll[n];
    const int32_t* rec = scroll_record(n);
    const int32_t camera = rec[1];
    if (camera == 0) {
        if (rec[6] != s.fg_x || rec[7] != s.fg_y) move_scroll(n, 0, int64_t{rec[6]} - s.fg_x, int64_t{rec[7]} - s.fg_y);
        if (two_layers && (rec[8] != s.bg_x || rec[9] != s.bg_y))
            move_scroll(n, 1, int64_t{rec[8]} - s.bg_x, int64_t{rec[9]} - s.bg_y);
        return;
    }
    if (!live_camera(camera)) return;
    const int32_t* c = mem + camera;
    int64_t x = c[layout::x], y = c[layout::y];
    if (const int32_t res = c[layout::resolution]; res != 0) {
        x /= res;
        y /= res;
    }
    const int64_t sx = x + s.win_x - s.fg_x, sy = y + s.win_y - s.fg_y;
    const int32_t r1 = rec[4], r2 = rec[5], speed = rec[3];
    const bool has1 = r1 >= 0 && r1 < kRegions, has2 = r2 >= 0 && r2 < kRegions;
    const int32_t* a = has1 ? region[r1] : region[0];
    const int32_t* b = has2 ? region[r2] : region[0];
    const int64_t dx = follow_axis(sx, x - s.win_w / 2 - s.fg_x, has1, a[0], a[1], has2, b[0], b[1], speed);
    const int64_t dy = follow_axis(sy, y - s.win_h / 2 - s.fg_y, has1, a[2], a[3], has2, b[2], b[3], speed);
    const int32_t old_x = s.fg_x, old_y = s.fg_y;
    move_scroll(n, 0, dx, dy);
    const int32_t ratio = rec[2];
    if (two_layers && s.kind == 2 && ratio != 0)
        move_scroll(n, 1, (int64_t{s.fg_x} - old_x) * 100 / ratio, (int64_t{s.fg_y} - old_y) * 100 / ratio);
}

void stop_scroll_plane_if_running(int n)
{
    if (valid_plane(n) && iscroll[n].kind != 0) stop_plane(n);
}

void pinta_scroll(int32_t n)
{
    if (!valid_plane(n) || iscroll[n].kind == 0) return;
    Scroll& s = iscroll[n];
    snum = n;
    mover_scroll(n, s.kind == 2);
    if (s.kind == 2)
        scroll_parallax(s);
    else
        scroll_simple(s);
    pinta_sprites_scroll(n);
}

void kill_invisible()
{
    if (iloc_len <= 0) return;
    PlaneView v{};
    for (int32_t q = id_start; q <= id_end; q += iloc_len) {
        const int32_t* b = mem + q;
        if (b[layout::status] == layout::status_free) continue;
        const int32_t kind = b[layout::coord_type], mask = b[layout::plane_mask];
        bool shown = true;
        if (kind == 1 || kind == 2) {
            shown = false;
            for (int32_t n = 0; n < kScrollPlanes && !shown; ++n) {
                if (!shown_in(mask, n)) continue;
                shown = kind == 1 ? iscroll[n].kind != 0 : m7_plane_view && m7_plane_view(n, &v);
            }
        }
        if (!shown) elimina_proceso(q);
    }
}

bool scroll0_fills_screen()
{
    const Scroll& s = iscroll[0];
    return s.kind != 0 && s.win_x == 0 && s.win_y == 0 && s.win_w == vga_an && s.win_h == vga_al;
}

void scroll_graphics_released(int32_t file, int32_t first, int32_t last)
{
    for (int32_t n = 0; n < kScrollPlanes; ++n) {
        const Scroll& s = iscroll[n];
        if (s.kind == 0 || s.file != file) continue;
        const bool fg = s.fg_code >= first && s.fg_code <= last;
        const bool bg = s.kind == 2 && s.bg_code >= first && s.bg_code <= last;
        if (fg || bg) stop_plane(n);
    }
}

// start_scroll(plane, file, graphic1, graphic2, region, flags) -> 0, or the
// plane number when the plane was running.
void bi_start_scroll()
{
    const int32_t* a = builtin_params(6);
    const int32_t n = a[0], file = a[1], code1 = a[2], code2 = a[3], reg = a[4], flags = a[5];
    builtin_result(6, 0);
    if (!valid_plane(n)) return e(107);
    if (iscroll[n].kind != 0) {
        stop_plane(n);
        pila[sp] = n;
    }
    iscroll[n].flags = flags;
    if (const int err = start_plane(n, file, code1, code2, reg); err != 0) {
        free_plane(iscroll[n]);
        e(err);
    }
}

// stop_scroll(plane) -> plane.
void bi_stop_scroll()
{
    const int32_t n = builtin_params(1)[0];
    builtin_result(1, n);
    if (!valid_plane(n)) return e(107);
    stop_plane(n);
}

// refresh_scroll(plane) -> plane: both layers drawn again from their
// graphics, for a game that changed the graphics' pixels.
void bi_refresh_scroll()
{
    const int32_t n = builtin_params(1)[0];
    builtin_result(1, n);
    if (!valid_plane(n)) return e(107);
    Scroll& s = iscroll[n];
    if (s.kind == 0) return;
    set_scroll(n, 0, s.fg_x, s.fg_y);
    set_scroll(n, 1, s.bg_x, s.bg_y);
}

// move_scroll(plane) -> plane: the frame's camera following or move to the
// written position, at once.
void bi_move_scroll()
{
    const int32_t n = builtin_params(1)[0];
    builtin_result(1, n);
    if (!valid_plane(n)) return e(107);
    mover_scroll(n, iscroll[n].kind == 2);
}

void scroll_reset()
{
    for (Scroll& s : iscroll) free_plane(s);
    post_process_scroll = nullptr;
}
