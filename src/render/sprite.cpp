/*
 * Places graphics on a target and draws them through the raster loops, unscaled, scaled or turned.
 * For a process, pinta_sprite reads the block at ide, picks the graphic and sets the clip window;
 * an sp_ function then records the unclipped box and draws, and save_region stores the clipped box
 * back in the block. put_sprite draws into a caller's buffer by swapping the target globals for
 * the duration of the call. Target, window and box are shared globals, so the window must be set
 * before a draw, and the box must be read before the next draw replaces it.
 */
#include "render/sprite.h"

#include <algorithm>
#include <cmath>

#include "graphics/graphic_table.h"
#include "render/frame.h"
#include "render/raster.h"
#include "video/screen.h"
#include "vm/errors.h"
#include "vm/layout.h"
#include "vm/memory.h"
#include "vm/processes.h"

// The window is half-open: clipx1 and clipy1 are the first column and row not drawn.
int32_t clipx0 = 0, clipy0 = 0, clipx1 = 0, clipy1 = 0;
// Unlike the window, the box is inclusive: x1s and y1s are the last column and row.
int32_t x0s = 0, y0s = 0, x1s = 0, y1s = 0;
Corner p[4] = {};
int32_t snum = 0;
bool (*scroll_plane_view)(int32_t, PlaneView*) = nullptr;
int32_t (*put_sprite_hook)(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                           int32_t) = nullptr;

namespace {

raster::Target current_target()
{
    return {copia, vga_an, clipx0, clipy0, clipx1, clipy1};
}

// Box edges are computed in 64 bits; limiting them here keeps a far-off sprite from wrapping round
// to a position on the screen when narrowed.
int32_t box_value(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
}

void set_box(int64_t a, int64_t b, int64_t c, int64_t d)
{
    x0s = box_value(a);
    y0s = box_value(b);
    x1s = box_value(c);
    y1s = box_value(d);
}

template <class Op>
void unscaled_by_flags(const uint8_t* pixels, int64_t x0, int64_t y0, int32_t w, int32_t h, int32_t flags)
{
    raster::unscaled_any<Op>(current_target(), pixels, x0, y0, w, h, flags);
}

void unscaled_at(const uint8_t* pixels, int64_t x0, int64_t y0, int32_t w, int32_t h, int32_t flags)
{
    if (flags & kGhost) {
        // Ghost::put looks up the ghost table for each pixel, so this call has to come before the
        // loop.
        ghost_ready();
        unscaled_by_flags<raster::Ghost>(pixels, x0, y0, w, h, flags);
    } else
        unscaled_by_flags<raster::Opaque>(pixels, x0, y0, w, h, flags);
}

}  // namespace

// Truncates towards zero, but first snaps to a whole number that lies within a small tolerance,
// which grows with the radius r. With r = 10, 9.9999995 becomes 10 instead of 9, while 9.6 still
// becomes 9. Without the snap, rounding errors in the sine and cosine would move corners by a
// pixel at right angles.
double trunc_turned(double v, double r)
{
    const double whole = std::round(v);
    return std::fabs(v - whole) <= 1.0e-3 + 1.0e-6 * std::fabs(r) ? whole : std::trunc(v);
}

int32_t clamp_coordinate(int32_t v)
{
    return std::clamp(v, -kFarCoordinate, kFarCoordinate);
}

int32_t clamp_size(int32_t v)
{
    return std::clamp(v, -kMaxSize, kMaxSize);
}

// Control point 0 is the centre when it is present and its x is not 0xFFFF; otherwise the middle
// is used, rounded down, so a width of 5 gives 2.
void graphic_centre(const uint8_t* gr, int32_t& cx, int32_t& cy)
{
    if (gr_points(gr) <= 0 || static_cast<uint16_t>(gr_point_x(gr, 0)) == 0xFFFF) {
        cx = gr_width(gr) / 2;
        cy = gr_height(gr) / 2;
    } else {
        cx = gr_point_x(gr, 0);
        cy = gr_point_y(gr, 0);
    }
}

// The caller guarantees the whole graphic is inside the window; the window
// is still honoured, so a wrong guarantee cannot write outside the target.
void sp_normal(const uint8_t* pixels, int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags)
{
    unscaled_at(pixels, x, y, w, h, flags);
}

void sp_cortado(const uint8_t* pixels, int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags)
{
    unscaled_at(pixels, x, y, w, h, flags);
}

void sp_unscaled(const uint8_t* pixels, int32_t x, int32_t y, int32_t w, int32_t h, int32_t cx, int32_t cy,
                 int32_t flags)
{
    // The centre pixel stays on x even when mirrored. With x = 100, w = 20 and cx = 5 the left
    // edge is 95; mirrored it is 86, where source column 5 again lands on 100.
    const int64_t x0 = raster::place_x(x, w, cx, flags), y0 = raster::place_y(y, h, cy, flags);
    set_box(x0, y0, x0 + w - 1, y0 + h - 1);
    if (w <= 0 || h <= 0) return;
    if (x0 < clipx1 && y0 < clipy1 && clipx0 < x0 + w && clipy0 < y0 + h)
        unscaled_at(pixels, x0, y0, w, h, flags);
}

void sp_escalado(const uint8_t* pixels, int32_t x, int32_t y, int32_t w, int32_t h, int32_t cx, int32_t cy,
                 int32_t size, int32_t flags)
{
    // At size 50, with x = 100, w = 20 and cx = 5, the left edge is 100 - 250 / 100 = 98 and the
    // width 10, so the box spans 98 to 107. A size of 0 gives an inverted box and draws nothing.
    const raster::Scaled s = raster::scaled_place(x, y, w, h, cx, cy, size, flags);
    set_box(s.x0, s.y0, s.x0 + s.sw - 1, s.y0 + s.sh - 1);
    if (w <= 0 || h <= 0) return;
    if (flags & kGhost) {
        ghost_ready();
        raster::scaled<raster::Ghost>(current_target(), pixels, w, h, s, flags);
    } else
        raster::scaled<raster::Opaque>(current_target(), pixels, w, h, s, flags);
}

// Turns the four corner offsets about the centre, in the order top left, top right, bottom right,
// bottom left. Angles are thousandths of a degree, and positive ones turn counterclockwise because
// screen y grows downwards: an offset of (10, 0) at 90000 and size 100 ends at (x, y - 10).
void rotated_corners(int32_t x, int32_t y, int32_t w, int32_t h, int32_t cx, int32_t cy, int32_t angle,
                     int32_t size, int32_t flags, Corner out[4])
{
    const float a = static_cast<float>(static_cast<double>(angle) / 57295.77951);
    const float s = static_cast<float>(size) / 100.0f;
    const int32_t dxs[4] = {-cx, w - 1 - cx, w - 1 - cx, -cx};
    const int32_t dys[4] = {-cy, -cy, h - 1 - cy, h - 1 - cy};
    for (int k = 0; k < 4; ++k) {
        const double dx = dxs[k], dy = dys[k];
        const float radius = static_cast<float>(std::sqrt(dx * dx + dy * dy)) * s;
        const float t = (dxs[k] == 0 && dys[k] == 0) ? a : static_cast<float>(std::atan2(-dy, dx)) + a;
        const double ox = trunc_turned(static_cast<double>(std::cos(t) * radius), radius);
        const double oy = trunc_turned(static_cast<double>(-(std::sin(t) * radius)), radius);
        // Mirroring negates the turned offset on that axis. Doing so on just one axis reverses the
        // winding of the corners, which is why raster::rotated swaps its left and right edges in
        // that case.
        const double X = (flags & kMirrorX) ? x - ox : x + ox;
        const double Y = (flags & kMirrorY) ? y - oy : y + oy;
        // Converting a double outside the int32 range is undefined, so the limit comes before the
        // cast.
        out[k].x = static_cast<int32_t>(std::clamp(X, -1.0e9, 1.0e9));
        out[k].y = static_cast<int32_t>(std::clamp(Y, -1.0e9, 1.0e9));
    }
}

// The box around four turned corners: lowest and highest x and y.
static void corner_box(const Corner (&c)[4], int32_t& lx, int32_t& ly, int32_t& hx, int32_t& hy)
{
    lx = hx = c[0].x;
    ly = hy = c[0].y;
    for (const Corner& k : c) {
        lx = std::min(lx, k.x);
        hx = std::max(hx, k.x);
        ly = std::min(ly, k.y);
        hy = std::max(hy, k.y);
    }
}

// The box covers the turned corners themselves, so it can be larger than the area the pixels fill.
void sp_rotado(const uint8_t* pixels, int32_t x, int32_t y, int32_t w, int32_t h, int32_t cx, int32_t cy,
               int32_t angle, int32_t size, int32_t flags)
{
    Corner c[4];
    rotated_corners(x, y, w, h, cx, cy, angle, size, flags, c);
    int32_t lx, ly, hx, hy;
    corner_box(c, lx, ly, hx, hy);
    set_box(lx, ly, hx, hy);
    if (w <= 0 || h <= 0) return;
    if (flags & kGhost) {
        ghost_ready();
        raster::rotated<raster::Ghost>(current_target(), pixels, w, h, c, flags);
    } else
        raster::rotated<raster::Opaque>(current_target(), pixels, w, h, c, flags);
}

// A nonzero angle takes the turned path at any size; only an unturned graphic at exactly 100 can
// use the unscaled copy.
void sp_draw(const uint8_t* pixels, int32_t x, int32_t y, int32_t w, int32_t h, int32_t cx, int32_t cy,
             int32_t angle, int32_t size, int32_t flags)
{
    if (angle != 0)
        sp_rotado(pixels, x, y, w, h, cx, cy, angle, size, flags);
    else if (size == 100)
        sp_unscaled(pixels, x, y, w, h, cx, cy, flags);
    else
        sp_escalado(pixels, x, y, w, h, cx, cy, size, flags);
}

// The reference parameters change meaning: w and h go in as the graphic's size and come out as the
// highest x and y of the box, not as a width and height. The corners also stay behind in the
// global p.
void sp_size(int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t cx, int32_t cy, int32_t angle, int32_t size,
             int32_t flags)
{
    rotated_corners(x, y, w, h, cx, cy, angle, size, flags, p);
    int32_t lx, ly, hx, hy;
    corner_box(p, lx, ly, hx, hy);
    x = lx;
    y = ly;
    w = hx;
    h = hy;
}

void sp_size_scaled(int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t cx, int32_t cy, int32_t size,
                    int32_t flags)
{
    const raster::Scaled s = raster::scaled_place(x, y, w, h, cx, cy, size, flags);
    // The last column never falls before the first: at size 0 the scaled width is 0, and the box
    // shrinks to a single point instead of inverting.
    const int64_t x1 = std::max(s.x0, s.x0 + s.sw - 1), y1 = std::max(s.y0, s.y0 + s.sh - 1);
    x = box_value(s.x0);
    y = box_value(s.y0);
    w = box_value(x1);
    h = box_value(y1);
}

void save_region()
{
    int32_t* b = mem + ide;
    // Only sprites with coord_type 0 store a box here; for the others the fields keep their
    // values.
    if (b[layout::coord_type] != 0) return;
    const int32_t a = std::max(x0s, clipx0), c = std::min(x1s, clipx1);
    const int32_t d = std::max(y0s, clipy0), e = std::min(y1s, clipy1);
    if (c < a || e < d) return;
    b[layout::box_x0] = a;
    b[layout::box_y0] = d;
    b[layout::box_x1] = c;
    b[layout::box_y1] = e;
}

// Picks the graphic for an angle from a table holding a count n followed by n codes, and returns
// -1 for an unusable table before touching the flags. The angle should already lie in 0 to 359999,
// as normal_angle leaves it.
int32_t direction_graphic(int32_t proc, int32_t angle)
{
    const int32_t table = mem[proc + layout::direction_table];
    if (table <= 0 || table >= imem_max) return -1;
    const int32_t n = mem[table];
    if (n < 1 || n > 256 || table + n >= imem_max) return -1;
    int32_t& fl = mem[proc + layout::flags];
    // The mirror bit left by an earlier call must go, or a positive code would still be drawn
    // mirrored.
    fl &= 0xFE;
    // Adding half a sector rounds to the nearest direction. With n = 4, angle 44999 gives 0 and
    // 45000 gives 1; 315000 gives 4, which wraps to direction 0 below.
    int32_t k = static_cast<int32_t>((int64_t{n} * (360000 / (2 * n) + angle)) / 360000);
    if (k >= n) k = 0;
    int32_t code = mem[table + k + 1];
    if (code < 0) {
        // A negative code means the same graphic mirrored. INT32_MIN has no positive counterpart,
        // so it becomes 0, which pinta_sprite rejects as a code.
        code = code == INT32_MIN ? 0 : -code;
        fl |= kMirrorX;
    }
    return code;
}

int32_t normal_angle(int32_t angle)
{
    // The remainder keeps the sign of the angle, so -450000 becomes -90000 here and 270000 on
    // return.
    angle %= 360000;   // the same as subtracting or adding whole turns
    return angle < 0 ? angle + 360000 : angle;
}

void pinta_sprite()
{
    int32_t* b = mem + ide;
    const int32_t file = b[layout::file];
    if (file < 0 || file >= kGraphicFiles) return;
    const bool by_table = b[layout::direction_table] > 0;
    if (by_table) {
        const int32_t table = b[layout::direction_table];
        // Checked before the angle is normalised, so a process with a bad table keeps its angle as
        // it was.
        if (table >= imem_max || mem[table] < 1 || mem[table] > 256) return;
        b[layout::angle] = normal_angle(b[layout::angle]);
        const int32_t code = direction_graphic(ide, b[layout::angle]);
        if (code < 0) return;
        b[layout::graphic] = code;
    }
    max_grf = file == 0 ? kFile0Codes : kFileCodes;
    const int32_t code = b[layout::graphic];
    if (code < 1 || code >= max_grf || !g[file].grf) return;
    uint8_t* gr = g[file].grf[code];
    if (!gr) return;

    int32_t x = b[layout::x], y = b[layout::y];
    if (b[layout::resolution] > 0) {
        // Positions are held in units of 1 / resolution pixel: at resolution 10, x = 1234 is drawn
        // at 123.
        x /= b[layout::resolution];
        y /= b[layout::resolution];
    }
    PlaneView plane{};
    // If the plane is not available, the sprite falls through to its region and is placed in
    // screen coordinates.
    if (b[layout::coord_type] == 1 && scroll_plane_view && scroll_plane_view(snum, &plane)) {
        clipx0 = std::max(plane.win_x, 0);
        clipx1 = std::min(plane.win_x + plane.win_w, vga_an);
        clipy0 = std::max(plane.win_y, 0);
        clipy1 = std::min(plane.win_y + plane.win_h, vga_al);
        // Moves from plane to screen coordinates: with win_x = 10 and fg_x = 200, x = 250 lands on
        // column 60. Limiting x first keeps very large positions from overflowing the sum.
        x = clamp_coordinate(x) + plane.win_x - plane.fg_x;
        y = clamp_coordinate(y) + plane.win_y - plane.fg_y;
    } else if (const int32_t r = b[layout::region]; r >= 0 && r < kRegions) {
        clipx0 = std::max(region[r][0], 0);
        clipx1 = std::min(region[r][1], vga_an);
        clipy0 = std::max(region[r][2], 0);
        clipy1 = std::min(region[r][3], vga_al);
    } else {
        clipx0 = clipy0 = 0;
        clipx1 = vga_an;
        clipy1 = vga_al;
    }
    x = clamp_coordinate(x);
    y = clamp_coordinate(y);
    int32_t cx, cy;
    graphic_centre(gr, cx, cy);
    const int32_t w = gr_width(gr), h = gr_height(gr);
    const int32_t angle = b[layout::angle], size = clamp_size(b[layout::size]), fl = b[layout::flags];
    // The hook replaces the drawing entirely; since save_region is skipped too, the block's box is
    // not updated here.
    if (put_sprite_hook) {
        put_sprite_hook(gr_pixels(gr), x, y, w, h, cx, cy, angle, size, fl);
        return;
    }
    // A direction table chose the graphic for the angle: it is not turned.
    if (angle != 0 && !by_table)
        sp_rotado(gr_pixels(gr), x, y, w, h, cx, cy, angle, size, fl);
    else if (size == 100)
        sp_unscaled(gr_pixels(gr), x, y, w, h, cx, cy, fl);
    else
        sp_escalado(gr_pixels(gr), x, y, w, h, cx, cy, size, fl);
    save_region();
}

// Draws one graphic into any buffer of width by height pixels. A bad file, code or missing graphic
// raises an error and draws nothing. A reg outside the table clips to the whole target.
void put_sprite(int32_t file, int32_t code, int32_t x, int32_t y, int32_t angle, int32_t size, int32_t flags,
                int32_t reg, uint8_t* target, int32_t width, int32_t height)
{
    if (file < 0 || file >= kGraphicFiles) {
        e(109);
        return;
    }
    max_grf = file == 0 ? kFile0Codes : kFileCodes;
    if (code < 1 || code >= max_grf) {
        e(110);
        return;
    }
    if (!g[file].grf) {
        e(111);
        return;
    }
    int32_t l = 0, r = width, t = 0, bt = height;
    if (reg >= 0 && reg < kRegions) {
        l = std::max(region[reg][0], 0);
        r = std::min(region[reg][1], width);
        t = std::max(region[reg][2], 0);
        bt = std::min(region[reg][3], height);
        // A region wholly outside the target ends the call quietly, even before the check for a
        // missing graphic.
        if (l >= width || r <= 0 || t >= height || bt <= 0) return;
    }
    uint8_t* gr = g[file].grf[code];
    if (!gr) {
        e(121);
        return;
    }
    // The sp_ functions find their target through these globals. No return may be added between
    // the swap and the restore, or later drawing would go to the caller's buffer with its
    // dimensions. The clip window is not restored, so the next draw has to set its own.
    uint8_t* const saved = copia;
    const int32_t saved_an = vga_an, saved_al = vga_al;
    copia = target;
    vga_an = width;
    vga_al = height;
    clipx0 = l;
    clipx1 = r;
    clipy0 = t;
    clipy1 = bt;
    int32_t cx, cy;
    graphic_centre(gr, cx, cy);
    sp_draw(gr_pixels(gr), clamp_coordinate(x), clamp_coordinate(y), gr_width(gr), gr_height(gr), cx, cy, angle,
            clamp_size(size), flags);
    copia = saved;
    vga_an = saved_an;
    vga_al = saved_al;
}

void sprite_reset()
{
    clipx0 = clipy0 = clipx1 = clipy1 = 0;
    x0s = y0s = x1s = y1s = 0;
    for (Corner& c : p) c = {};
    snum = 0;
    scroll_plane_view = nullptr;
    put_sprite_hook = nullptr;
}
