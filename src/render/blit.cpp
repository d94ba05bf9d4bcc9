/*
 * Puts graphics, pixels and copied blocks on the background copia2 or into other graphics, reads
 * pixels and control points back, and works out the box that a process's graphic covers. The
 * built-ins copy their arguments to locals, store a result with builtin_result, and in several
 * cases change that result afterwards through pila[sp]. process_box is the shared geometry step:
 * bi_out_region compares its box with the region table that bi_define_region fills. bi_screen_copy
 * is the one that reads the back buffer copia, scaling a region of it into a graphic.
 */
#include "render/blit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/graphic_table.h"
#include "graphics/loaders.h"
#include "render/frame.h"
#include "render/raster.h"
#include "render/sprite.h"
#include "video/screen.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/interpreter.h"
#include "vm/layout.h"
#include "vm/memory.h"
#include "vm/processes.h"

namespace {

// Reports error n unless the caller asked for silence; returns false.
bool refuse(bool report, int n)
{
    if (report) e(n);
    return false;
}

// Negative dimensions count as 0, and the product is taken in size_t, so a memset with this length
// never gets a negative number turned into a huge one.
size_t screen_bytes()
{
    return static_cast<size_t>(std::max(vga_an, 0)) * static_cast<size_t>(std::max(vga_al, 0));
}

// A cell the game named for a result: written only when it lies inside the
// memory image or a block of its own (other indexes are refused silently).
void write_cell(int32_t index, int32_t value)
{
    if (cell_range_ok(index, 1)) cell(index) = value;
}

}  // namespace

// The checks run from the file number to the code, the file's array and the graphic itself,
// because each one makes the next index or pointer valid. On false, out may be partly filled and
// must not be used.
bool process_box(int32_t proc, ProcessBox& out, bool report, bool* table_refused)
{
    int32_t* b = mem + proc;
    if (table_refused) *table_refused = false;
    const int32_t file = b[layout::file];
    if (file < 0 || file >= kGraphicFiles) return refuse(report, 109);
    int32_t code = b[layout::graphic];
    out.angle = b[layout::angle];
    if (b[layout::direction_table] > 0) {
        code = direction_graphic(proc, normal_angle(b[layout::angle]));
        // A negative code means the direction table itself was refused. No error is reported even
        // when report is set; the caller learns of it through table_refused alone.
        if (code < 0) {
            if (table_refused) *table_refused = true;
            return false;
        }
        // The chosen graphic already stands for the direction, so it must not be turned a second
        // time.
        out.angle = 0;
    }
    // File 0 has its own code limit. The limit goes into the shared max_grf, which therefore
    // changes with every call that gets this far.
    max_grf = file == 0 ? kFile0Codes : kFileCodes;
    if (code < 1 || code >= max_grf) return refuse(report, 110);
    if (!g[file].grf) return refuse(report, 111);
    const uint8_t* gr = g[file].grf[code];
    if (!gr) return refuse(report, 121);
    out.gr = gr;
    int32_t x = b[layout::x], y = b[layout::y];
    // The division truncates towards zero: with resolution 10, x = 157 gives 15 and x = -15 gives
    // -1. A resolution of 0 or less means the position is already in pixels.
    if (b[layout::resolution] > 0) {
        x /= b[layout::resolution];
        y /= b[layout::resolution];
    }
    out.x = clamp_coordinate(x);
    out.y = clamp_coordinate(y);
    graphic_centre(gr, out.cx, out.cy);
    // The flags are read here and not at the top because direction_graphic may have rewritten them
    // in the process block.
    const int32_t w = gr_width(gr), h = gr_height(gr), size = clamp_size(b[layout::size]), fl = b[layout::flags];
    // bw and bh go in as a size and come out of each branch as the inclusive right and bottom
    // edges. At size 100, a left edge of 90 and a width of 20 give 90 + 20 - 1 = 109.
    int32_t bx = out.x, by = out.y, bw = w, bh = h;
    if (out.angle != 0) {
        sp_size(bx, by, bw, bh, out.cx, out.cy, out.angle, size, fl);
    } else if (size == 100) {
        bx = static_cast<int32_t>(raster::place_x(out.x, w, out.cx, fl));
        by = static_cast<int32_t>(raster::place_y(out.y, h, out.cy, fl));
        bw = bx + w - 1;
        bh = by + h - 1;
    } else {
        sp_size_scaled(bx, by, bw, bh, out.cx, out.cy, size, fl);
    }
    out.x0 = bx;
    out.y0 = by;
    out.x1 = bw;
    out.y1 = bh;
    return true;
}

void put_screen_graphic(int32_t file, int32_t code)
{
    // The background is cleared before the lookup, so a missing graphic leaves it blank.
    // bi_put_screen does its own lookup first to avoid that.
    if (copia2) std::memset(copia2, 0, screen_bytes());
    const uint8_t* gr = graphic_lookup(file, code);
    if (!gr) return;
    int32_t cx, cy;
    graphic_centre(gr, cx, cy);
    // put_sprite places a graphic by its centre, so passing the centre as the position brings the
    // top-left corner to (0, 0).
    put_sprite(file, code, cx, cy, 0, 100, 0, 0, copia2, vga_an, vga_al);
}

// out_region (process, region): 1 when the graphic lies wholly outside.
void bi_out_region()
{
    const int32_t* a = builtin_params(2);
    const int32_t proc = a[0], n = a[1];
    // The answer starts as 1, outside, and only a proven overlap turns it into 0. Every early
    // return below, errors included, therefore answers 1.
    builtin_result(2, 1);
    // The id must be the start of a process block, a whole number of iloc_len steps from id_start.
    // iloc_len is tested before the remainder so that it can't divide by zero.
    if (proc < id_start || proc > id_end || iloc_len <= 0 || (proc - id_start) % iloc_len != 0) return;
    const int32_t* b = mem + proc;
    if (b[layout::coord_type] == 2) return e(137);
    if (n < 0 || n >= kRegions) return e(108);
    ProcessBox box{};
    if (!process_box(proc, box, true, nullptr)) return;
    const int64_t w = int64_t{box.x1} - box.x0 + 1, h = int64_t{box.y1} - box.y0 + 1;
    const int32_t* r = region[n];
    // A region row holds left, right, top, bottom, with right and bottom exclusive. A box that
    // starts at x = 100 does not overlap a region whose right is 100.
    const auto overlaps = [r](int64_t x0, int64_t y0, int64_t ww, int64_t hh) {
        return r[1] > x0 && r[3] > y0 && x0 + ww > r[0] && y0 + hh > r[2];
    };
    if (b[layout::coord_type] == 0) {
        if (overlaps(box.x0, box.y0, w, h)) pila[sp] = 0;
        return;
    }
    if (b[layout::coord_type] != 1 || !scroll_plane_view) return;
    // A scroll process can show in several planes at once, so each running plane its mask selects
    // is tried, and one overlap is enough. A mask of 0 selects all ten.
    for (int32_t k = 0; k < 10; ++k) {
        PlaneView v{};
        if (!scroll_plane_view(k, &v)) continue;
        if (b[layout::plane_mask] != 0 && !(b[layout::plane_mask] & (1 << k))) continue;
        // Plane coordinates become screen coordinates: with the window at 10 and the plane
        // scrolled to 480, a box at 500 starts at 10 + 500 - 480 = 30. The box is then cut to the
        // window, since what lies beyond it isn't visible.
        int64_t x0 = int64_t{v.win_x} + box.x0 - v.fg_x, y0 = int64_t{v.win_y} + box.y0 - v.fg_y;
        int64_t x1 = x0 + w, y1 = y0 + h;   // exclusive
        x0 = std::max<int64_t>(x0, v.win_x);
        y0 = std::max<int64_t>(y0, v.win_y);
        x1 = std::min<int64_t>(x1, int64_t{v.win_x} + v.win_w);
        y1 = std::min<int64_t>(y1, int64_t{v.win_y} + v.win_h);
        if (x1 > x0 && y1 > y0 && overlaps(x0, y0, x1 - x0, y1 - y0)) {
            pila[sp] = 0;
            return;
        }
    }
}

void bi_define_region()
{
    const int32_t* a = builtin_params(5);
    const int32_t n = a[0];
    int64_t x = a[1], y = a[2], w = a[3], h = a[4];
    builtin_result(5, n);
    clip_to_screen(x, y, w, h);
    // The size is checked before the region number, so a negative size leaves n as the result,
    // while a bad number gives 0 and success gives 1.
    if (w < 0 || h < 0) return e(120);
    if (n < 0 || n >= kRegions) {
        pila[sp] = 0;
        return e(108);
    }
    // Stored as left, right, top, bottom with exclusive ends: x = 10 and w = 50 give 10 and 60.
    // bi_out_region and bi_screen_copy rely on this order.
    region[n][0] = static_cast<int32_t>(x);
    region[n][1] = static_cast<int32_t>(x + w);
    region[n][2] = static_cast<int32_t>(y);
    region[n][3] = static_cast<int32_t>(y + h);
    pila[sp] = 1;
}

void bi_xput()
{
    const int32_t* a = builtin_params(8);
    const int32_t v[8] = {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]};
    builtin_result(8, v[0]);
    put_sprite(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], copia2, vga_an, vga_al);
}

void bi_put()
{
    const int32_t* a = builtin_params(4);
    const int32_t v[4] = {a[0], a[1], a[2], a[3]};
    builtin_result(4, v[0]);
    put_sprite(v[0], v[1], v[2], v[3], 0, 100, 0, 0, copia2, vga_an, vga_al);
}

void bi_put_screen()
{
    const int32_t* a = builtin_params(2);
    const int32_t file = a[0], code = a[1];
    builtin_result(2, file);
    if (!graphic_lookup(file, code)) return;
    put_screen_graphic(file, code);
}

namespace {

void map_xput(int32_t file, int32_t target, int32_t source, int32_t x, int32_t y, int32_t angle, int32_t size,
              int32_t flags)
{
    // Target and source come from the same file. The target's own width and height take the place
    // of the screen size as the drawing surface.
    uint8_t* t = graphic_lookup(file, target);
    if (!t) return;
    put_sprite(file, source, x, y, angle, size, flags, -1, gr_pixels(t), gr_width(t), gr_height(t));
}

}  // namespace

void bi_map_xput()
{
    const int32_t* a = builtin_params(8);
    const int32_t v[8] = {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]};
    builtin_result(8, v[0]);
    map_xput(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}

void bi_map_put()
{
    const int32_t* a = builtin_params(5);
    const int32_t v[5] = {a[0], a[1], a[2], a[3], a[4]};
    builtin_result(5, v[0]);
    map_xput(v[0], v[1], v[2], v[3], v[4], 0, 100, 0);
}

void bi_put_pixel()
{
    const int32_t* a = builtin_params(3);
    const int32_t x = a[0], y = a[1], colour = a[2];
    builtin_result(3, x);
    // Points off the screen are ignored without an error. The colour keeps its low byte, so 257
    // writes 1.
    if (x >= 0 && x < vga_an && y >= 0 && y < vga_al && copia2)
        copia2[static_cast<size_t>(y) * static_cast<size_t>(vga_an) + static_cast<size_t>(x)] = static_cast<uint8_t>(colour);
}

void bi_get_pixel()
{
    const int32_t* a = builtin_params(2);
    const int32_t x = a[0], y = a[1];
    // A point off the screen reads as 0, which the caller can't tell from a pixel of colour 0.
    int32_t v = 0;
    if (x >= 0 && x < vga_an && y >= 0 && y < vga_al && copia2)
        v = copia2[static_cast<size_t>(y) * static_cast<size_t>(vga_an) + static_cast<size_t>(x)];
    builtin_result(2, v);
}

void bi_map_put_pixel()
{
    const int32_t* a = builtin_params(5);
    const int32_t file = a[0], code = a[1], x = a[2], y = a[3], colour = a[4];
    builtin_result(5, file);
    uint8_t* gr = graphic_lookup(file, code);
    if (!gr) return;
    if (x >= 0 && x < gr_width(gr) && y >= 0 && y < gr_height(gr))
        gr_pixels(gr)[static_cast<size_t>(y) * static_cast<size_t>(gr_width(gr)) + static_cast<size_t>(x)] =
            static_cast<uint8_t>(colour);
}

void bi_map_get_pixel()
{
    const int32_t* a = builtin_params(4);
    const int32_t file = a[0], code = a[1], x = a[2], y = a[3];
    // If the lookup fails the result stays the file number; once the graphic is found it is the
    // pixel, or 0 outside the graphic.
    builtin_result(4, file);
    const uint8_t* gr = graphic_lookup(file, code);
    if (!gr) return;
    int32_t v = 0;
    if (x >= 0 && x < gr_width(gr) && y >= 0 && y < gr_height(gr))
        v = gr_pixels(gr)[static_cast<size_t>(y) * static_cast<size_t>(gr_width(gr)) + static_cast<size_t>(x)];
    pila[sp] = v;
}

void bi_get_point()
{
    const int32_t* a = builtin_params(5);
    const int32_t file = a[0], code = a[1], point = a[2], xc = a[3], yc = a[4];
    builtin_result(5, 0);
    const uint8_t* gr = graphic_lookup(file, code);
    if (!gr) return;
    // A point number out of range leaves both cells untouched and reports nothing, whereas
    // bi_get_real_point reports error 133.
    if (point < 0 || point >= gr_points(gr)) return;
    write_cell(xc, gr_point_x(gr, point));
    write_cell(yc, gr_point_y(gr, point));
}

void bi_clear_screen()
{
    builtin_result(0, 0);
    if (copia2) std::memset(copia2, 0, screen_bytes());
}

void bi_map_block_copy()
{
    const int32_t* a = builtin_params(9);
    const int32_t file = a[0], target = a[1], tx = a[2], ty = a[3], source = a[4], sx = a[5], sy = a[6], w = a[7],
                  h = a[8];
    builtin_result(9, file);
    if (file < 0 || file >= kGraphicFiles) return e(109);
    max_grf = file == 0 ? kFile0Codes : kFileCodes;
    if (target < 1 || target >= max_grf || source < 1 || source >= max_grf) return e(110);
    if (!g[file].grf) return e(111);
    uint8_t* t = g[file].grf[target];
    const uint8_t* s = g[file].grf[source];
    if (!t || !s) return e(121);
    const int32_t tw = gr_width(t), th = gr_height(t), sw = gr_width(s), sh = gr_height(s);
    // The target rectangle is cut to the target graphic in 64 bits, so tx + w can't overflow. With
    // tx = -5, w = 20 and a target 10 wide, columns 0 to 9 remain; a negative w leaves nothing.
    const int64_t l = std::max(tx, 0), tp = std::max(ty, 0);
    const int64_t r = std::min<int64_t>(int64_t{tx} + w, tw), bt = std::min<int64_t>(int64_t{ty} + h, th);
    if (l >= r || tp >= bt || sw <= 0 || sh <= 0) return;
    const raster::Target dst{gr_pixels(t), tw, static_cast<int32_t>(l), static_cast<int32_t>(tp),
                             static_cast<int32_t>(r), static_cast<int32_t>(bt)};
    // The whole source is placed so that its pixel (sx, sy) falls on (tx, ty), and the clip
    // rectangle limits the copy to the block. With tx = 30 and sx = 10 the source starts at 20.
    raster::unscaled<raster::Opaque, false, false>(dst, gr_pixels(s), int64_t{tx} - sx, int64_t{ty} - sy, sw, sh);
}

void bi_get_real_point()
{
    const int32_t* a = builtin_params(3);
    const int32_t point = a[0], xc = a[1], yc = a[2];
    builtin_result(3, point);
    const int32_t* b = mem + id;
    const uint8_t* gr = graphic_lookup(b[layout::file], b[layout::graphic]);
    if (!gr) return;
    if (point < 0 || point >= gr_points(gr)) return e(133);
    int32_t cx, cy;
    graphic_centre(gr, cx, cy);
    const int32_t dx = gr_point_x(gr, point) - cx, dy = gr_point_y(gr, point) - cy;
    const int32_t res = b[layout::resolution];
    // The sum is made in whole pixels and scaled back at the end, so the fraction of the position
    // is lost: x = 157 at resolution 10 becomes 15, and a point 3 to the right gives 180.
    int64_t X = b[layout::x], Y = b[layout::y];
    if (res > 0) {
        X /= res;
        Y /= res;
    }
    const int32_t angle = b[layout::angle], size = b[layout::size], fl = b[layout::flags];
    if (angle == 0) {
        const int64_t mx = (fl & kMirrorX) ? -dx : dx, my = (fl & kMirrorY) ? -dy : dy;
        // The scaling truncates towards zero: at size 50 an offset of 7 becomes 3 and -7 becomes
        // -3.
        X += size == 100 ? mx : (int64_t{size} * mx) / 100;
        Y += size == 100 ? my : (int64_t{size} * my) / 100;
    } else if (dx != 0 || dy != 0) {
        // dy is negated because screen y grows downwards while the angle grows anticlockwise. A
        // point exactly on the centre skips this branch, as turning does not move it.
        float t = dx == 0 ? (dy <= 0 ? 1.5708f : -1.5708f)
                          : static_cast<float>(std::atan2(-static_cast<double>(dy), static_cast<double>(dx)));
        // The stored angle is in thousandths of a degree. With 90000 and a point 10 to the right
        // of the centre, t is about 1.5708, so the cosine part is near 0 and the point ends 10
        // pixels above.
        t = t + static_cast<float>(angle / 57295.77951);
        const float r = static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) * size / 100);
        const double c = std::cos(static_cast<double>(t)) * r, sn = std::sin(static_cast<double>(t)) * r;
        // Truncated as the rotated corners are, so a point lands where the
        // turned graphic shows it (a quarter turn is not a pixel short).
        const double fx = static_cast<double>(X), fy = static_cast<double>(Y);
        // Mirroring is applied after the turn by changing the sign of the horizontal or vertical
        // part. The clamp keeps the value within 32 bits before the resolution is multiplied back
        // in.
        X = static_cast<int64_t>(std::clamp(trunc_turned((fl & kMirrorX) ? fx - c : fx + c, r), -2.0e9, 2.0e9));
        Y = static_cast<int64_t>(std::clamp(trunc_turned((fl & kMirrorY) ? fy + sn : fy - sn, r), -2.0e9, 2.0e9));
    }
    if (res > 0) {
        X *= res;
        Y *= res;
    }
    write_cell(xc, static_cast<int32_t>(static_cast<uint32_t>(X)));
    write_cell(yc, static_cast<int32_t>(static_cast<uint32_t>(Y)));
}

void bi_screen_copy()
{
    const int32_t* a = builtin_params(7);
    const int32_t n = a[0], file = a[1], code = a[2], x = a[3], y = a[4], w = a[5], h = a[6];
    builtin_result(7, n);
    if (n < 0 || n >= kRegions) return e(108);
    uint8_t* gr = graphic_lookup(file, code);
    if (!gr) return;
    const int32_t rl = std::max(region[n][0], 0), rr = std::min(region[n][1], vga_an);
    const int32_t rt = std::max(region[n][2], 0), rb = std::min(region[n][3], vga_al);
    const int32_t gw = gr_width(gr), gh = gr_height(gr);
    // A negative x or y moves the target to 0 without shortening the block; only the far edge is
    // cut to the graphic.
    const int32_t dx = std::max(x, 0), dy = std::max(y, 0);
    int64_t dw = w, dh = h;
    if (dx + dw > gw) dw = int64_t{gw} - dx;
    if (dy + dh > gh) dh = int64_t{gh} - dy;
    // This also keeps the divisions below from having a zero divisor.
    if (dw <= 0 || dh <= 0 || rr - rl <= 0 || rb - rt <= 0 || !copia) return;
    // The steps are in 1/256 of a pixel. A region 320 wide copied to 100 columns gives 81920 /
    // 100, truncated to 819, so column 50 reads region column (50 * 819) >> 8 = 159.
    const int64_t stepx = static_cast<int64_t>(static_cast<float>((rr - rl) * 256) / static_cast<float>(dw));
    const int64_t stepy = static_cast<int64_t>(static_cast<float>((rb - rt) * 256) / static_cast<float>(dh));
    uint8_t* pix = gr_pixels(gr);
    for (int64_t j = 0; j < dh; ++j) {
        // Every sample stays inside the region (the steps are rounded in
        // single precision).
        const int64_t sy = std::min<int64_t>(rt + ((j * stepy) >> 8), rb - 1);
        const uint8_t* src = copia + sy * vga_an;
        uint8_t* d = pix + (dy + j) * gw + dx;
        for (int64_t i = 0; i < dw; ++i) d[i] = src[std::min<int64_t>(rl + ((i * stepx) >> 8), rr - 1)];
    }
}

void bi_load_screen()
{
    const int32_t name = builtin_params(1)[0];
    builtin_result(1, 0);
    const int32_t code = load_map_file(name);
    if (code == 0) return;
    // The file is loaded as a temporary graphic of file 0. Its pixels must be on the background
    // before unload_map_code gives the code up.
    put_screen_graphic(0, code);
    unload_map_code(code);
    pila[sp] = 0;
}
