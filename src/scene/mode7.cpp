#include "scene/mode7.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/angles.h"
#include "graphics/graphic_table.h"
#include "render/frame.h"
#include "render/sprite.h"
#include "scene/scroll.h"
#include "video/screen.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/memory.h"
#include "vm/processes.h"

using namespace layout;

Modo7 im7[kModo7Planes] = {};
void (*post_process_m7)() = nullptr;

namespace {

enum RecordCell : int32_t { rec_z, rec_camera, rec_view_height, rec_distance, rec_horizon, rec_focus, rec_outside };

int32_t* record(int32_t n) { return mem + m7 + m7_len * n; }

// Values far beyond anything visible are held here, so that the per-pixel
// walk over at most a screen's width never leaves 64 bits.
constexpr int64_t kFarFixed = int64_t{1} << 60;   // 16.16 floor position
constexpr int64_t kFarStep = int64_t{1} << 40;    // 16.16 floor step per pixel

int64_t clamp64(__int128 v, int64_t limit)
{
    return static_cast<int64_t>(std::clamp<__int128>(v, -limit, limit));
}

bool power_of_two_size(int32_t v) { return v >= 1 && v <= 8192 && (v & (v - 1)) == 0; }

// A process block in use holding a live process: a block boundary inside
// the process area whose own-identifier cell names it. A removed process
// keeps that cell, so its status is looked at too.
bool live_process(int32_t id)
{
    if (iloc_len <= 0 || id < id_start || id > id_end || (id - id_start) % iloc_len != 0) return false;
    const int32_t st = mem[id + status];
    return mem[id + self_id] == id && st >= status_alive && st <= status_frozen;
}

bool selected(int32_t mask, int32_t n) { return mask == 0 || ((mask >> n) & 1) != 0; }

// The graphic the plane took at its start, or null when it has been
// unloaded or replaced since.
uint8_t* still_loaded(int32_t file, int32_t code, const uint8_t* was)
{
    if (file < 0 || file >= kGraphicFiles || !g[file].grf) return nullptr;
    const int32_t limit = file == 0 ? kFile0Codes : kFileCodes;
    if (code < 1 || code >= limit) return nullptr;
    uint8_t* gr = g[file].grf[code];
    return gr == was ? gr : nullptr;
}

// The floor and exterior of plane n are re-read from the graphics table
// before each drawing: a graphic unloaded while the plane runs stops the
// plane instead of leaving it reading freed memory; one whose memory was
// handed to a new graphic at the same code is followed with its new size.
bool graphics_still_loaded(Modo7& pl)
{
    uint8_t* map = still_loaded(pl.file, pl.map_code, pl.map_graphic);
    uint8_t* ext = pl.ext_graphic ? still_loaded(pl.file, pl.ext_code, pl.ext_graphic) : nullptr;
    if (!map || (pl.ext_graphic && !ext)) {
        pl.active = 0;
        pl.map_pixels = pl.ext_pixels = nullptr;
        return false;
    }
    pl.map_w = std::max(gr_width(map), 0);
    pl.map_h = std::max(gr_height(map), 0);
    pl.map_pixels = gr_pixels(map);
    if (ext) {
        pl.ext_w = power_of_two_size(gr_width(ext)) ? gr_width(ext) : 0;
        pl.ext_h = power_of_two_size(gr_height(ext)) ? gr_height(ext) : 0;
        pl.ext_pixels = pl.ext_w && pl.ext_h ? gr_pixels(ext) : nullptr;
    }
    return true;
}

// The camera's angle brought into 0..360000 as whole turns would.
int32_t turn_angle(int32_t a)
{
    if (a > 360000) return (a - 1) % 360000 + 1;
    if (a < 0) {
        a %= 360000;
        return a < 0 ? a + 360000 : a;
    }
    return a;
}

// The components of `distance` (16.16) along `angle`, as get_distx and
// get_disty give them, in 64 bits for distances that do not fit 32.
int64_t dist_x(int32_t angle, int64_t distance)
{
    if (distance >= INT32_MIN && distance <= INT32_MAX) return get_distx(angle, static_cast<int32_t>(distance));
    return static_cast<int64_t>(std::cos(angle / angle_per_radian) * static_cast<double>(distance));
}
int64_t dist_y(int32_t angle, int64_t distance)
{
    if (distance >= INT32_MIN && distance <= INT32_MAX) return get_disty(angle, static_cast<int32_t>(distance));
    return -static_cast<int64_t>(std::sin(angle / angle_per_radian) * static_cast<double>(distance));
}

// A process to draw on the plane, with its order.
struct Candidate {
    int32_t depth, z, block;
};
std::vector<Candidate> candidates;

// Draws process q of plane n with the graphic chosen by its direction table.
void pinta_sprite_m7(int32_t n, int32_t q, int64_t sx, int64_t sy, int64_t scale, int32_t direction)
{
    int32_t* b = mem + q;
    const int32_t file = b[layout::file];
    if (file < 0 || file >= kGraphicFiles) return;
    const int32_t table = b[direction_table];
    if (table > 0) {
        if (!cell_range_ok(table, 1)) return;
        const int32_t count = cell(table);
        if (count < 1 || count > 256 || !cell_range_ok(table, int64_t{count} + 1)) return;
        b[flags] &= 0xFE;
        int64_t k = int64_t{count} * (4096 / (2 * count) + direction) / 4096;
        if (k >= count) k = 0;
        int32_t code = cell(table + 1 + static_cast<int32_t>(k));
        if (code < 0) {
            code = code == INT32_MIN ? 0 : -code;
            b[flags] |= kMirrorX;
        }
        b[graphic] = code;
    }
    const int32_t limit = file == 0 ? kFile0Codes : kFileCodes;
    const int32_t code = b[graphic];
    if (code < 1 || code >= limit || !g[file].grf || !g[file].grf[code]) return;
    const uint8_t* gr = g[file].grf[code];
    const Modo7& pl = im7[n];
    clipx0 = std::max(pl.win_x, 0);
    clipy0 = std::max(pl.win_y, 0);
    clipx1 = static_cast<int32_t>(std::min<int64_t>(int64_t{pl.win_x} + pl.win_w, vga_an));
    clipy1 = static_cast<int32_t>(std::min<int64_t>(int64_t{pl.win_y} + pl.win_h, vga_al));
    if (clipx0 >= clipx1 || clipy0 >= clipy1) return;
    const int32_t w = gr_width(gr), h = gr_height(gr);
    int32_t cx = w / 2, cy = h - 1;
    if (gr_points(gr) > 0 && static_cast<uint16_t>(gr_point_x(gr, 0)) != 0xFFFF) {
        cx = gr_point_x(gr, 0);
        cy = gr_point_y(gr, 0);
    }
    sp_draw(gr_pixels(gr), clamp_coordinate(static_cast<int32_t>(std::clamp<int64_t>(sx, INT32_MIN, INT32_MAX))),
            clamp_coordinate(static_cast<int32_t>(std::clamp<int64_t>(sy, INT32_MIN, INT32_MAX))), w, h, cx, cy, 0,
            static_cast<int32_t>(std::clamp<int64_t>(scale, 0, kMaxSize)), b[flags]);
}

// The distance ahead of the viewpoint and the sideways offset of every
// process of plane n, in sixteenths of a pixel; 0 depth for the others.
void measure(int32_t n, int64_t vx, int64_t vy, float r)
{
    for (int32_t q = id_start; q <= id_end && iloc_len > 0; q += iloc_len) {
        int32_t* b = mem + q;
        b[m7_depth] = 0;
        const int32_t st = b[status];
        if ((st != status_alive && st != status_frozen) || b[coord_type] != 2 || !selected(b[plane_mask], n)) continue;
        const int32_t res = b[resolution];
        const int64_t px = res > 0 ? int64_t{b[x]} * 16 / res : int64_t{b[x]} * 16;
        const int64_t py = res > 0 ? int64_t{b[y]} * 16 / res : int64_t{b[y]} * 16;
        const int64_t dx = px - vx, dy = vy - py;
        if ((dx == 0 && dy == 0) || std::llabs(dx) + std::llabs(dy) > 44800) continue;
        const double dist = std::trunc(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        const float rel = static_cast<float>(r - std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
        b[m7_lateral] = static_cast<int32_t>(dist * std::sin(rel));
        b[m7_depth] = static_cast<int32_t>(dist * std::cos(rel));
    }
}

// The steps t of [0, n) at which p + step * t lies in [0, limit): [lo, hi).
void inside_run(int64_t p, int64_t step, int64_t limit, int64_t n, int64_t& lo, int64_t& hi)
{
    auto floor_div = [](int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
    auto ceil_div = [](int64_t a, int64_t b) { return a / b + ((a % b != 0) && ((a < 0) == (b < 0))); };
    int64_t a, b;
    if (step == 0) {
        const bool in = p >= 0 && p < limit;
        a = in ? 0 : n;
        b = in ? n - 1 : -1;
    } else if (step > 0) {
        a = ceil_div(-p, step);
        b = floor_div(limit - 1 - p, step);
    } else {
        a = ceil_div(p - limit + 1, -step);
        b = floor_div(p, -step);
    }
    lo = std::clamp<int64_t>(a, 0, n);
    hi = std::clamp<int64_t>(b + 1, 0, n);
    if (hi < lo) hi = lo;
}

}  // namespace

void pinta_modo7(int32_t n, int64_t vx, int64_t h16, int64_t vy, int32_t idx)
{
    const Modo7& pl = im7[n];
    const int64_t w = pl.win_w, h = pl.win_h;
    if (h16 == 0 || h <= 0 || w <= 0) return;
    const int32_t* rec = record(n);
    const int64_t horizon = rec[rec_horizon];
    const int64_t f = int64_t{rec[rec_focus]} * w / 320;
    const int64_t sv = seno[idx], cv = coseno[idx];
    // Columns and rows of the window that lie on the screen.
    const int64_t ia = std::max<int64_t>(0, -int64_t{pl.win_x});
    const int64_t ib = std::min<int64_t>(w, int64_t{vga_an} - pl.win_x);
    const int64_t ja = std::max<int64_t>(0, -int64_t{pl.win_y});
    const int64_t jb = std::min<int64_t>(h, int64_t{vga_al} - pl.win_y);
    if (ia >= ib || ja >= jb) return;
    const uint8_t* map = pl.map_pixels;
    const uint8_t* ext = pl.ext_pixels;
    const uint32_t mw = static_cast<uint32_t>(pl.map_w), mh = static_cast<uint32_t>(pl.map_h);
    const int64_t ew = pl.ext_w, emx = pl.ext_w - 1, emy = pl.ext_h - 1;
    const uint8_t outside = static_cast<uint8_t>(rec[rec_outside]);
    for (int64_t j = ja; j < jb; ++j) {
        const int64_t q = horizon - j - 1;
        if (h16 > 0 ? q >= 0 : q <= 0) continue;
        const int64_t d = -h16 / q;
        const int64_t ds = clamp64((__int128{d} * sv) >> 24, kFarStep);
        const int64_t dc = clamp64((__int128{d} * cv) >> 24, kFarStep);
        const __int128 half = w >> 1;
        int64_t u = clamp64(__int128{vx} + __int128{dc} * f - __int128{ds} * half + __int128{ds} * ia, kFarFixed);
        int64_t v = clamp64(__int128{vy} - __int128{ds} * f - __int128{dc} * half + __int128{dc} * ia, kFarFixed);
        uint8_t* out = copia + (pl.win_y + j) * int64_t{vga_an} + pl.win_x + ia;
        // Inside the floor the samples need no test: the pixels whose
        // column and row both fall inside form one run, found from the
        // two linear walks; the pixels before and after it are tested.
        const int64_t n_px = ib - ia;
        int64_t lo_u, hi_u, lo_v, hi_v;
        inside_run(u, ds, int64_t{mw} << 16, n_px, lo_u, hi_u);
        inside_run(v, dc, int64_t{mh} << 16, n_px, lo_v, hi_v);
        int64_t lo = std::max(lo_u, lo_v), hi = std::min(hi_u, hi_v);
        if (lo >= hi) lo = hi = n_px;
        auto outside_px = [&](int64_t t0, int64_t t1) {
            int64_t uu = u + ds * t0, vv = v + dc * t0;
            for (int64_t t = t0; t < t1; ++t, uu += ds, vv += dc) {
                const int64_t col = uu >> 16, row = vv >> 16;
                if (static_cast<uint64_t>(col) < mw && static_cast<uint64_t>(row) < mh)
                    out[t] = map[row * mw + col];
                else if (ext)
                    out[t] = ext[(row & emy) * ew + (col & emx)];
                else
                    out[t] = outside;
            }
        };
        outside_px(0, lo);
        int64_t uu = u + ds * lo, vv = v + dc * lo;
        for (int64_t t = lo; t < hi; ++t, uu += ds, vv += dc) out[t] = map[(vv >> 16) * mw + (uu >> 16)];
        outside_px(hi, n_px);
    }
}

void pinta_sprites_m7(int32_t n, int64_t vx16, int64_t vy16, float r)
{
    const Modo7& pl = im7[n];
    const int32_t* rec = record(n);
    const int64_t F = int64_t{pl.win_w} * rec[rec_focus] / 20;
    const int64_t vx = vx16 / 4096, vy = vy16 / 4096;
    measure(n, vx, vy, r);
    candidates.clear();
    for (int32_t q = id_start; q <= id_end && iloc_len > 0; q += iloc_len) {
        int32_t* b = mem + q;
        b[plane_done] = 0;
        if (b[coord_type] == 2 && b[m7_depth] != 0) candidates.push_back({b[m7_depth], b[z], q});
    }
    // Far to near; on equal depth the greater z first, then the lower block.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& c) {
        if (a.depth != c.depth) return a.depth > c.depth;
        if (a.z != c.z) return a.z > c.z;
        return a.block < c.block;
    });
    const int64_t view_height = rec[rec_view_height];
    for (const Candidate& c : candidates) {
        int32_t* b = mem + c.block;
        b[plane_done] = 1;
        const int64_t o = c.depth;
        if (o <= 31) continue;
        const __int128 e = view_height - b[height];
        const __int128 e2 = e + 1000;
        const __int128 B = e - e * (o - F) / o;
        const __int128 C = e2 - e2 * (o - F) / o;
        const __int128 sy = __int128{pl.win_y} + rec[rec_horizon] + B / 4;
        const __int128 scale = __int128{b[size]} * (C / 4 - B / 4) / 1000;
        const __int128 sx = __int128{pl.win_x} + (pl.win_w >> 1) + __int128{F} * b[m7_lateral] / (16 * o);
        const float diff = static_cast<float>(static_cast<float>(b[angle]) / angle_per_radian - r);
        int64_t direction = (int64_t{trunc_int32(diff * 4096 / 6.2831853)} + 1024) % 4096;
        if (direction < 0) direction += 4096;
        pinta_sprite_m7(n, c.block, clamp64(sx, INT32_MAX), clamp64(sy, INT32_MAX), clamp64(scale, kMaxSize),
                        static_cast<int32_t>(direction));
    }
}

void pinta_m7(int32_t n)
{
    if (n < 0 || n >= kModo7Planes) return;
    Modo7& pl = im7[n];
    const int32_t* rec = record(n);
    const int32_t cam = rec[rec_camera];
    if (!pl.active || cam == 0 || !live_process(cam)) return;
    if (!graphics_still_loaded(pl)) return;
    pl.drawn = 1;
    int32_t* c = mem + cam;
    c[angle] = turn_angle(c[angle]);
    const int32_t a = c[angle];
    const int32_t idx = static_cast<int32_t>(int64_t{a} * 4096 / 360000);
    const int32_t res = c[resolution];
    const int64_t cx = res > 0 ? int64_t{c[x]} * 256 / res * 256 : int64_t{c[x]} * 65536;
    const int64_t cy = res > 0 ? int64_t{c[y]} * 256 / res * 256 : int64_t{c[y]} * 65536;
    const int64_t dist = int64_t{rec[rec_distance]} * 65536;
    const int64_t vx = cx - dist_x(a, dist), vy = cy - dist_y(a, dist);
    pinta_modo7(n, vx, int64_t{rec[rec_view_height]} * 16384, vy, idx);
    if (post_process_m7) post_process_m7();
    pinta_sprites_m7(n, vx, vy, static_cast<float>(a / angle_per_radian));
}

void stop_m7_plane(int n)
{
    if (n < 0 || n >= kModo7Planes) return;
    Modo7& pl = im7[n];
    pl.active = 0;
    pl.map_pixels = pl.ext_pixels = nullptr;
    pl.map_graphic = pl.ext_graphic = nullptr;
}

void stop_m7_plane_if_running(int n)
{
    if (n < 0 || n >= kModo7Planes || !im7[n].active) return;
    stop_m7_plane(n);
    kill_invisible();
}

bool m7_view(int32_t n, PlaneView* out)
{
    if (n < 0 || n >= kModo7Planes || !im7[n].active) return false;
    const Modo7& pl = im7[n];
    const int64_t x0 = std::max<int64_t>(pl.win_x, 0), y0 = std::max<int64_t>(pl.win_y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t{pl.win_x} + pl.win_w, vga_an);
    const int64_t y1 = std::min<int64_t>(int64_t{pl.win_y} + pl.win_h, vga_al);
    *out = PlaneView{};
    out->win_x = static_cast<int32_t>(x0);
    out->win_y = static_cast<int32_t>(y0);
    out->win_w = static_cast<int32_t>(std::max<int64_t>(x1 - x0, 0));
    out->win_h = static_cast<int32_t>(std::max<int64_t>(y1 - y0, 0));
    return true;
}

void init_mode7()
{
    std::memset(im7, 0, sizeof im7);
    post_process_m7 = nullptr;
    candidates.clear();
}

// start_mode7(plane, file, graphic1, graphic2, region, horizon) -> 0, or the
// plane number when it was running.
void bi_start_mode7()
{
    const int32_t* a = builtin_params(6);
    const int32_t n = a[0], file = a[1], code1 = a[2], code2 = a[3], reg = a[4], horizon = a[5];
    builtin_result(6, 0);
    if (n < 0 || n >= kModo7Planes) return e(131);
    Modo7& pl = im7[n];
    record(n)[rec_horizon] = horizon;
    pl.map_pixels = pl.ext_pixels = nullptr;
    if (pl.active) {
        stop_m7_plane(n);
        kill_invisible();
        pila[sp] = n;
    }
    if (reg < 0 || reg >= kRegions) return e(108);
    const int64_t w = int64_t{::region[reg][1]} - ::region[reg][0], h = int64_t{::region[reg][3]} - ::region[reg][2];
    if (w <= 0 || h <= 0) return e(146);
    if (file < 0 || file >= kGraphicFiles) return e(109);
    const int32_t limit = file == 0 ? kFile0Codes : kFileCodes;
    if (code1 < 0 || code1 >= limit || code2 < 0 || code2 >= limit) return e(110);
    if (!g[file].grf) return e(111);
    uint8_t* g1 = code1 > 0 ? g[file].grf[code1] : nullptr;
    uint8_t* g2 = code2 > 0 ? g[file].grf[code2] : nullptr;
    if (!g1 && !g2) return e(132);
    pl.win_x = ::region[reg][0];
    pl.win_y = ::region[reg][2];
    pl.win_w = static_cast<int32_t>(w);
    pl.win_h = static_cast<int32_t>(h);
    pl.file = file;
    pl.ext_graphic = nullptr;
    pl.ext_w = pl.ext_h = 0;
    if (g1) {
        pl.map_graphic = g1;
        pl.map_code = code1;
        if (g2) {
            pl.ext_graphic = g2;
            pl.ext_code = code2;
        }
    } else {
        pl.map_graphic = g2;
        pl.map_code = code2;
    }
    pl.active = 1;
    graphics_still_loaded(pl);   // sizes and pixels from the headers
}

// stop_mode7(plane) -> the argument.
void bi_stop_mode7()
{
    const int32_t n = builtin_params(1)[0];
    builtin_result(1, n);
    if (n < 0 || n >= kModo7Planes) return e(131);
    stop_m7_plane(n);
    kill_invisible();
}
