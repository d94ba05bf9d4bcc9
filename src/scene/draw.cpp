#include "scene/draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/frame.h"
#include "video/colors.h"
#include "video/screen.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"

Drawing drawing[kDrawings] = {};
int32_t color = 0;
int32_t line_fx = 15;
int32_t draw_clip[4] = {0, 0, 0, 0};

namespace {

enum : int { clip_left, clip_right, clip_top, clip_bottom };

// The boxes (x, y, w, h, already clipped) that the last pinta_drawings drew
// into, for the next partial restore.
int32_t drawn_box[kDrawings][4];
int32_t drawn_count = 0;

inline uint8_t g(uint8_t p, uint8_t q) { return ghost[p * 256 + q]; }

// The first of the candidates that differs from the background, else k.
inline uint8_t first_change(uint8_t d, uint8_t b, uint8_t m, uint8_t l, uint8_t h, uint8_t k)
{
    if (d != b) return d;
    if (m != b) return m;
    if (l != b) return l;
    if (h != b) return h;
    return k;
}

// Pixel span [xa, xb] on row y, already inside the clip rectangle.
void span(int32_t xa, int32_t xb, int32_t y)
{
    uint8_t* d = copia + static_cast<int64_t>(y) * vga_an + xa;
    const int32_t n = xb - xa + 1;
    if (line_fx >= 15) {
        std::memset(d, static_cast<uint8_t>(color), static_cast<size_t>(n));
        return;
    }
    for (int32_t i = 0; i < n; ++i) d[i] = blend_pixel(line_fx, d[i], static_cast<uint8_t>(color));
}

// Horizontal run from xa to xb (either order) on row y, clipped.
void hline(int64_t xa, int64_t xb, int64_t y)
{
    if (xa > xb) std::swap(xa, xb);
    if (y < draw_clip[clip_top] || y >= draw_clip[clip_bottom]) return;
    xa = std::max<int64_t>(xa, draw_clip[clip_left]);
    xb = std::min<int64_t>(xb, int64_t{draw_clip[clip_right]} - 1);
    if (xa > xb) return;
    span(static_cast<int32_t>(xa), static_cast<int32_t>(xb), static_cast<int32_t>(y));
}

// Minor-axis steps Bresenham has taken after i major steps, for a line whose
// error term starts at 2 * minor - major: the closed form of the walk, so
// that a clipped line starts where the full walk would have been.
int64_t minor_steps(__int128 i, __int128 minor, __int128 major)
{
    if (major == 0) return 0;
    return static_cast<int64_t>((2 * minor * i + major - 1) / (2 * major));
}

// The start of the clip rectangle for a shape: the region cut to the screen.
void set_clip(int32_t reg)
{
    draw_clip[clip_left] = std::max(region[reg][0], 0);
    draw_clip[clip_right] = std::min(region[reg][1], vga_an);
    draw_clip[clip_top] = std::max(region[reg][2], 0);
    draw_clip[clip_bottom] = std::min(region[reg][3], vga_al);
}

struct EllipseRow {
    int64_t left, right, row, mirror;
};
constexpr int kEllipseRows = 1024 / 2 + 2;

bool valid_id(int32_t id)
{
    return id >= 1 && id <= 2 * kDrawings - 1 && (id & 1) && drawing[id / 2].type != 0;
}

}  // namespace

uint8_t blend_pixel(int32_t level, uint8_t b, uint8_t k)
{
    ghost_ready();
    uint8_t h, l, m;
    switch (level) {
    case 0: h = g(b, k); l = g(b, h); m = g(b, l); return first_change(g(b, m), b, m, l, h, k);
    case 1: h = g(b, k); l = g(b, h); return first_change(g(b, l), b, l, l, h, k);
    case 2: h = g(b, k); l = g(b, h); m = g(b, l); return first_change(g(m, l), b, m, l, h, k);
    case 3: h = g(b, k); return first_change(g(b, h), b, h, h, h, k);
    case 4: h = g(b, k); l = g(b, h); m = g(l, h); return first_change(g(m, l), b, m, l, h, k);
    case 5: h = g(b, k); l = g(b, h); return first_change(g(l, h), b, l, l, h, k);
    case 6: h = g(b, k); l = g(b, h); m = g(l, h); return first_change(g(m, h), b, m, l, h, k);
    case 7: return first_change(g(b, k), b, k, k, k, k);
    case 8: h = g(b, k); l = g(k, h); m = g(l, h); return first_change(g(m, h), b, m, l, h, k);
    case 9: h = g(b, k); l = g(k, h); return first_change(g(l, h), b, l, l, h, k);
    case 10: h = g(b, k); l = g(k, h); m = g(l, h); return first_change(g(m, l), b, m, l, h, k);
    case 11: h = g(b, k); return first_change(g(k, h), b, h, h, h, k);
    case 12: h = g(b, k); l = g(k, h); m = g(k, l); return first_change(g(m, l), b, m, l, h, k);
    case 13: h = g(b, k); l = g(k, h); return first_change(g(k, l), b, l, l, h, k);
    case 14: h = g(b, k); l = g(k, h); m = g(k, l); return first_change(g(k, m), b, m, l, h, k);
    default: return k;
    }
}

void line_pixel(int64_t x, int64_t y)
{
    if (x < draw_clip[clip_left] || x >= draw_clip[clip_right] || y < draw_clip[clip_top] || y >= draw_clip[clip_bottom])
        return;
    span(static_cast<int32_t>(x), static_cast<int32_t>(x), static_cast<int32_t>(y));
}

// Bresenham's line with both ends drawn, walked only over the steps whose
// major-axis coordinate lies inside the clip rectangle (at most its width
// or height), starting from the error term the whole walk would have had
// there.
void line(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    const int64_t dx = x1 - x0, dy = y1 - y0;
    const bool y_major = (dx < 0 ? -dx : dx) < (dy < 0 ? -dy : dy);
    const int64_t major = y_major ? (dy < 0 ? -dy : dy) : (dx < 0 ? -dx : dx);
    const int64_t minor = y_major ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
    const int64_t s_major = (y_major ? dy : dx) < 0 ? -1 : 1;
    const int64_t s_minor = (y_major ? dx : dy) < 0 ? -1 : 1;
    const int64_t p0 = y_major ? y0 : x0, q0 = y_major ? x0 : y0;
    const int64_t lo = y_major ? draw_clip[clip_top] : draw_clip[clip_left];
    const int64_t hi = (y_major ? draw_clip[clip_bottom] : draw_clip[clip_right]) - int64_t{1};
    const int64_t qlo = y_major ? draw_clip[clip_left] : draw_clip[clip_top];
    const int64_t qhi = (y_major ? draw_clip[clip_right] : draw_clip[clip_bottom]) - int64_t{1};
    const int64_t ia = std::max<int64_t>(0, s_major > 0 ? lo - p0 : p0 - hi);
    const int64_t ib = std::min<int64_t>(major, s_major > 0 ? hi - p0 : p0 - lo);
    if (ia > ib) return;
    int64_t m = minor_steps(ia, minor, major);
    // The error term before step ia + 1.
    __int128 err = __int128{2} * minor * (ia + 1) - __int128{major} * (2 * __int128{m} + 1);
    for (int64_t i = ia;; ++i) {
        const int64_t q = q0 + s_minor * m;
        if (q >= qlo && q <= qhi) {
            const int64_t p = p0 + s_major * i;
            if (y_major) line_pixel(q, p); else line_pixel(p, q);
        } else if ((s_minor > 0 && q > qhi) || (s_minor < 0 && q < qlo)) {
            return;   // past the rectangle for good
        }
        if (i >= ib) return;
        if (err > 0) {
            ++m;
            err += 2 * minor - 2 * major;
        } else {
            err += 2 * minor;
        }
    }
}

void caja(int64_t x, int64_t y, int64_t w, int64_t h)
{
    hline(x, x + w - 1, y);
    hline(x, x + w - 1, y + h - 1);
    const int64_t ra = std::max<int64_t>(y + 1, draw_clip[clip_top]);
    const int64_t rb = std::min<int64_t>(y + h - 2, int64_t{draw_clip[clip_bottom]} - 1);
    for (int64_t r = ra; r <= rb; ++r) {
        line_pixel(x, r);
        line_pixel(x + w - 1, r);
    }
}

void caja_rellena(int64_t x, int64_t y, int64_t w, int64_t h)
{
    const int64_t ra = std::max<int64_t>(y, draw_clip[clip_top]);
    const int64_t rb = std::min<int64_t>(y + std::max<int64_t>(h, 1) - 1, int64_t{draw_clip[clip_bottom]} - 1);
    for (int64_t r = ra; r <= rb; ++r) hline(x, x + w - 1, r);
}

// The ellipse in the box x0..x1, y0..y1, one record per row of its top half
// (mirrored for the bottom half); rows and ends are rounded toward minus
// infinity so that a box anywhere on the plane draws the same shape.
void circulo(bool filled, int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    if (y1 - y0 + 1 > 1024) return;
    EllipseRow rec[kEllipseRows];
    int n = 0;
    const double m = static_cast<double>(x1 - x0) / 2.0;
    const double l = static_cast<double>(y0 + y1 + 1) / 2.0;
    const double top = static_cast<double>(y0);
    for (double o = top + 0.5; n < kEllipseRows; o += 1.0) {
        const double t = std::cos(std::asin(1.0 - (o - top) / (l - top)));
        const int64_t r = static_cast<int64_t>(std::floor(static_cast<double>(x0) + m + 0.5 + t * m));
        const int64_t row = static_cast<int64_t>(std::floor(o));
        rec[n++] = {x0 + x1 - r, r, row, y0 + y1 - row};
        if (o >= l) break;
    }
    if (n > 1 && rec[n - 1].row == rec[n - 2].mirror) --n;
    const int64_t rows = y1 - y0 + 1;
    if (rows > 2 && x1 - x0 > 1 && n > 1 && rec[0].left == rec[1].left && rec[0].left + 1 < rec[0].right) {
        rec[0].left += 1;
        rec[0].right = rec[1].right - 1;
    }
    if (rows == 2)
        for (int k = 0; k < n; ++k) {
            rec[k].left = x0;
            rec[k].right = x1;
        }
    auto both_rows = [](const EllipseRow& e, int64_t a, int64_t b) {
        hline(a, b, e.row);
        if (e.mirror != e.row) hline(a, b, e.mirror);
    };
    if (filled) {
        for (int k = 0; k < n; ++k) both_rows(rec[k], rec[k].left, rec[k].right);
        return;
    }
    // Outline: a row clearly wider than the one nearer the top draws its
    // left run up to and including that row's left end, and its right run
    // from one past that row's right end; so the left side of a widening
    // row reaches one pixel further in than the right side.
    for (int k = n - 1; k >= 1; --k) {
        const EllipseRow& e = rec[k];
        const EllipseRow& before = rec[k - 1];
        if (e.right > before.right + 1) {
            both_rows(e, e.left, before.left);
            both_rows(e, before.right + 1, e.right);
        } else {
            both_rows(e, e.left, e.left);
            both_rows(e, e.right, e.right);
        }
    }
    both_rows(rec[0], rec[0].left, rec[0].right);
}

void pinta_drawings()
{
    drawn_count = 0;
    for (const Drawing& d : drawing) {
        if (d.type == 0) continue;
        const int64_t w = std::abs(int64_t{d.x1} - d.x0) + 1, h = std::abs(int64_t{d.y1} - d.y0) + 1;
        const int64_t left = std::min(d.x0, d.x1), top = std::min(d.y0, d.y1);
        set_clip(d.region & (kRegions - 1));
        if (draw_clip[clip_left] >= left + w || left >= draw_clip[clip_right] || draw_clip[clip_top] >= top + h
            || top >= draw_clip[clip_bottom])
            continue;
        color = d.color;
        line_fx = d.opacity;
        switch (d.type) {
        case 1: line(d.x0, d.y0, d.x1, d.y1); break;
        case 2: caja(left, top, w, h); break;
        case 3: caja_rellena(left, top, w, h); break;
        case 4: circulo(false, left, top, left + w - 1, top + h - 1); break;
        case 5: circulo(true, left, top, left + w - 1, top + h - 1); break;
        default: continue;
        }
        const int64_t bx0 = std::max<int64_t>(left, draw_clip[clip_left]);
        const int64_t by0 = std::max<int64_t>(top, draw_clip[clip_top]);
        const int64_t bx1 = std::min<int64_t>(left + w, draw_clip[clip_right]);
        const int64_t by1 = std::min<int64_t>(top + h, draw_clip[clip_bottom]);
        if (bx0 >= bx1 || by0 >= by1) continue;
        int32_t* b = drawn_box[drawn_count++];
        b[0] = static_cast<int32_t>(bx0);
        b[1] = static_cast<int32_t>(by0);
        b[2] = static_cast<int32_t>(bx1 - bx0);
        b[3] = static_cast<int32_t>(by1 - by0);
    }
}

bool any_drawing()
{
    for (const Drawing& d : drawing)
        if (d.type != 0) return true;
    return false;
}

void register_drawings()
{
    for (int i = 0; i < drawn_count; ++i)
        volcado_parcial(drawn_box[i][0], drawn_box[i][1], drawn_box[i][2], drawn_box[i][3]);
    drawn_count = 0;
}

void init_drawings()
{
    std::memset(drawing, 0, sizeof drawing);
    std::memset(drawn_box, 0, sizeof drawn_box);
    drawn_count = 0;
    color = 0;
    line_fx = 15;
    std::memset(draw_clip, 0, sizeof draw_clip);
}

// draw(type, colour, opacity, region, x0, y0, x1, y1) -> identifier, or 0.
void bi_draw()
{
    const int32_t* a = builtin_params(8);
    const int32_t type = a[0];
    const uint32_t col = static_cast<uint32_t>(a[1]), opa = static_cast<uint32_t>(a[2]), reg = static_cast<uint32_t>(a[3]);
    int k = 0;
    while (k < kDrawings && drawing[k].type != 0) ++k;
    if (k == kDrawings) {
        builtin_result(8, 0);
        return e(172);
    }
    Drawing& d = drawing[k];
    d = {type, a[1], a[2], a[3], a[4], a[5], a[6], a[7]};
    builtin_result(8, 0);
    if (type < 1 || type > 5) {
        d.type = 0;
        e(173);
    }
    if (col > 255) {
        d.type = 0;
        e(154);
    }
    if (opa > 15) {
        d.type = 0;
        e(174);
    }
    if (reg > static_cast<uint32_t>(kRegions - 1)) {
        d.type = 0;
        e(108);
    }
    if (d.type != 0) pila[sp] = k * 2 + 1;
}

// delete_draw(identifier, or -1 for all) -> the argument; 0 when refused.
void bi_delete_draw()
{
    const int32_t id = builtin_params(1)[0];
    if (id == -1) {
        for (Drawing& d : drawing) d.type = 0;
        return builtin_result(1, id);
    }
    if (!valid_id(id)) {
        builtin_result(1, 0);
        return e(175);
    }
    drawing[id / 2].type = 0;
    builtin_result(1, id);
}

// move_draw(identifier, colour, opacity, x0, y0, x1, y1) -> 0.
void bi_move_draw()
{
    const int32_t* a = builtin_params(7);
    const int32_t id = a[0];
    const int32_t col = a[1], opa = a[2], x0 = a[3], y0 = a[4], x1 = a[5], y1 = a[6];
    builtin_result(7, 0);
    if (!valid_id(id)) return e(175);
    Drawing& d = drawing[id / 2];
    d.color = col;
    d.opacity = opa;
    d.x0 = x0;
    d.y0 = y0;
    d.x1 = x1;
    d.y1 = y1;
    if (static_cast<uint32_t>(col) > 255) {
        d.type = 0;
        e(154);
    }
    if (static_cast<uint32_t>(opa) > 15) {
        d.type = 0;
        e(174);
    }
}
