// The rasterizer's loops, written once over a pixel operation `Op`:
//   static bool put(uint8_t* target, uint8_t source)   // true: stop here
// The drawing operations never stop; the collision test stops at its first
// hit. Used by render/sprite.cpp (drawing) and render/collision.cpp (testing).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "render/sprite.h"
#include "video/colors.h"

namespace raster {

// A target and its clip window (all in the target's own pixels).
struct Target {
    uint8_t* pixels;
    int32_t stride;
    int32_t cx0, cy0, cx1, cy1;   // [cx0, cx1) x [cy0, cy1)
};

// Opaque drawing without a branch per pixel (a quarter of a sprite's
// pixels being transparent at random costs a mispredicted branch on every
// few pixels): the target byte is rewritten with itself where s is 0.
struct Opaque {
    static bool put(uint8_t* d, uint8_t s)
    {
        const uint8_t keep = static_cast<uint8_t>((s != 0) - 1);   // 0xFF where s is 0
        *d = static_cast<uint8_t>(s | (*d & keep));
        return false;
    }
};

// One unscaled opaque row of n pixels, source read forward (or backward when
// mirrored), sixteen at a time where the compiler's vector types allow and
// the row does not overlap its source (map_block_copy within one graphic
// keeps the pixel-by-pixel order).
template <bool MX>
inline void opaque_row(uint8_t* d, const uint8_t* s, int32_t n)
{
    int32_t i = 0;
#if defined(__GNUC__)
    const uintptr_t da = reinterpret_cast<uintptr_t>(d), sa = reinterpret_cast<uintptr_t>(s);
    if (!MX && (da + static_cast<uintptr_t>(n) <= sa || sa + static_cast<uintptr_t>(n) <= da)) {
        typedef uint8_t v16 __attribute__((vector_size(16)));
        for (; i + 16 <= n; i += 16) {
            v16 src, dst;
            std::memcpy(&src, s + i, 16);
            std::memcpy(&dst, d + i, 16);
            const v16 keep = (v16)(src == 0);   // 0xFF where the source is transparent
            dst = src | (dst & keep);
            std::memcpy(d + i, &dst, 16);
        }
    }
#endif
    for (; i < n; ++i) Opaque::put(d + i, MX ? *(s - i) : s[i]);
}

struct Ghost {
    static bool put(uint8_t* d, uint8_t s)
    {
        *d = ghost[s * 256 + *d];
        return false;
    }
};

// Unscaled: the graphic's top-left corner at (x0, y0); only the pixels
// inside the window are visited; mirrored source indexes come from the
// unclipped position.
template <class Op, bool MX, bool MY>
bool unscaled(const Target& t, const uint8_t* pix, int64_t x0, int64_t y0, int32_t w, int32_t h)
{
    const int64_t ia = std::max<int64_t>(x0, t.cx0), ib = std::min<int64_t>(x0 + w, t.cx1);
    const int64_t ja = std::max<int64_t>(y0, t.cy0), jb = std::min<int64_t>(y0 + h, t.cy1);
    if (ia >= ib || ja >= jb) return false;
    const int32_t n = static_cast<int32_t>(ib - ia);
    for (int64_t j = ja; j < jb; ++j) {
        const int64_t sj = MY ? h - 1 - (j - y0) : j - y0;
        const int64_t si = MX ? w - 1 - (ia - x0) : ia - x0;
        const uint8_t* s = pix + sj * w + si;
        uint8_t* d = t.pixels + j * t.stride + ia;
        if constexpr (std::is_same_v<Op, Opaque>) {
            opaque_row<MX>(d, s, n);
            continue;
        }
        for (int32_t i = 0; i < n; ++i, ++d) {
            if (Op::put(d, *s)) return true;
            if (MX) --s; else ++s;
        }
    }
    return false;
}

template <class Op>
bool unscaled_any(const Target& t, const uint8_t* pix, int64_t x0, int64_t y0, int32_t w, int32_t h, int32_t flags)
{
    switch (flags & 3) {
    case 0: return unscaled<Op, false, false>(t, pix, x0, y0, w, h);
    case 1: return unscaled<Op, true, false>(t, pix, x0, y0, w, h);
    case 2: return unscaled<Op, false, true>(t, pix, x0, y0, w, h);
    default: return unscaled<Op, true, true>(t, pix, x0, y0, w, h);
    }
}

// Top-left corner of the unscaled placement.
inline int64_t place_x(int32_t x, int32_t w, int32_t cx, int32_t flags)
{
    return (flags & kMirrorX) ? int64_t{x} - (int64_t{w} - cx - 1) : int64_t{x} - cx;
}
inline int64_t place_y(int32_t y, int32_t h, int32_t cy, int32_t flags)
{
    return (flags & kMirrorY) ? int64_t{y} - (int64_t{h} - cy - 1) : int64_t{y} - cy;
}

// Scaled placement and its box (the box of sp_escalado and sp_size_scaled).
struct Scaled {
    int64_t x0, y0, sw, sh;
};
inline Scaled scaled_place(int32_t x, int32_t y, int32_t w, int32_t h, int32_t cx, int32_t cy, int32_t size,
                           int32_t flags)
{
    const int64_t px = (flags & kMirrorX) ? int64_t{w} - cx - 1 : cx;
    const int64_t py = (flags & kMirrorY) ? int64_t{h} - cy - 1 : cy;
    return {x - (size * px) / 100, y - (size * py) / 100, (int64_t{w} * size) / 100, (int64_t{h} * size) / 100};
}

// 8.8 source step for `n` target pixels over `len` source pixels, in single
// precision as the format asks; never so large that the last sample leaves
// the graphic.
inline int64_t step_8_8(int32_t len, int64_t n)
{
    int64_t step = static_cast<int64_t>(static_cast<float>(int64_t{len} * 256) / static_cast<float>(n));
    if (n > 1 && (n - 1) * step >= int64_t{len} * 256) step = (int64_t{len} * 256 - 1) / (n - 1);
    return step;
}

template <class Op>
bool scaled(const Target& t, const uint8_t* pix, int32_t w, int32_t h, const Scaled& s, int32_t flags)
{
    const int64_t x1 = s.x0 + s.sw - 1, y1 = s.y0 + s.sh - 1;
    if (s.sw <= 0 || s.sh <= 0 || x1 < t.cx0 || y1 < t.cy0 || s.x0 >= t.cx1 || s.y0 >= t.cy1) return false;
    int64_t stepx = step_8_8(w, s.sw), stepy = step_8_8(h, s.sh);
    const int64_t skipx = std::max<int64_t>(t.cx0 - s.x0, 0), skipy = std::max<int64_t>(t.cy0 - s.y0, 0);
    const int64_t xa = s.x0 + skipx, xb = std::min<int64_t>(x1, t.cx1 - 1);
    const int64_t ya = s.y0 + skipy, yb = std::min<int64_t>(y1, t.cy1 - 1);
    int64_t ux0 = skipx * stepx, vy = skipy * stepy;
    if (flags & kMirrorX) {
        ux0 = int64_t{w} * 256 - ux0 - 1;
        stepx = -stepx;
    }
    if (flags & kMirrorY) {
        vy = int64_t{h} * 256 - vy - 1;
        stepy = -stepy;
    }
    for (int64_t j = ya; j <= yb; ++j, vy += stepy) {
        const uint8_t* row = pix + (vy >> 8) * w;
        uint8_t* d = t.pixels + j * t.stride + xa;
        int64_t ux = ux0;
        for (int64_t i = xa; i <= xb; ++i, ++d, ux += stepx)
            if (Op::put(d, row[ux >> 8])) return true;
    }
    return false;
}

// One edge walker of the rotated fill: the chain of corners from the top
// corner to the bottom one, in one direction of travel.
struct Walker {
    int32_t chain[5];
    int n = 0;
    // Per edge k (chain[k] to chain[k + 1]): x slope in 16.16 and texture
    // steps per row, worked out once instead of on every row.
    int64_t slope[4] = {}, du[4] = {}, dv[4] = {};
};

inline void build_walker(Walker& wk, const Corner c[4], int top, int dir, int32_t max_y)
{
    int at = top;
    wk.chain[0] = at;
    wk.n = 1;
    for (int k = 0; k < 4 && c[at].y < max_y; ++k) {
        const int next = (at + dir + 4) % 4;
        if (c[next].y < c[at].y) break;   // not on the way down (degenerate corners)
        at = next;
        wk.chain[wk.n++] = at;
    }
}

inline void prepare_walker(Walker& wk, const Corner c[4], const int64_t tu[4], const int64_t tv[4], int64_t W,
                           int64_t H)
{
    for (int k = 0; k + 1 < wk.n; ++k) {
        const int a = wk.chain[k], b = wk.chain[k + 1];
        const int64_t rows = int64_t{c[b].y} - c[a].y;
        if (rows <= 0) continue;
        wk.slope[k] = (int64_t{c[b].x - c[a].x} * 65536) / rows;
        wk.du[k] = tu[b] > tu[a] ? W / rows : tu[b] < tu[a] ? -W / rows : 0;
        wk.dv[k] = tv[b] > tv[a] ? H / rows : tv[b] < tv[a] ? -H / rows : 0;
    }
}

// Where a walker lies on row r: x in 16.16, texture (u, v) in 16.16.
struct Edge {
    int64_t x, u, v;
};

inline Edge walk(const Walker& wk, const Corner c[4], const int64_t tu[4], const int64_t tv[4], int64_t r,
                 int32_t max_y)
{
    const int last = wk.chain[wk.n - 1];
    if (r >= max_y || wk.n == 1) return {int64_t{c[last].x} * 65536, tu[last], tv[last]};
    for (int k = 0; k + 1 < wk.n; ++k) {
        const int a = wk.chain[k], b = wk.chain[k + 1];
        if (r >= c[b].y) continue;   // past this edge (or a corner on the row above)
        if (int64_t{c[b].y} - c[a].y <= 0) continue;
        const int64_t k_rows = r - c[a].y;
        Edge e;
        e.x = int64_t{c[a].x} * 65536 + (wk.slope[k] < 0 ? 0xFFFF : 0) + k_rows * wk.slope[k];
        e.u = tu[a] + k_rows * wk.du[k];
        e.v = tv[a] + k_rows * wk.dv[k];
        return e;
    }
    return {int64_t{c[last].x} * 65536, tu[last], tv[last]};
}

// One texture-mapped row from xl to xr inclusive, cut to the window.
template <class Op>
bool scan_row(const Target& t, const uint8_t* pix, int32_t w, int64_t row, int64_t xl, int64_t xr, Edge a, Edge b)
{
    const int64_t len = xr - xl;
    const int64_t du = (b.u - a.u) / len, dv = (b.v - a.v) / len;
    const int64_t skip = xl < t.cx0 ? t.cx0 - xl : 0;
    const int64_t end = std::min<int64_t>(xr, t.cx1 - 1);
    int64_t u = a.u + skip * du, v = a.v + skip * dv;
    uint8_t* d = t.pixels + row * t.stride + xl + skip;
    for (int64_t i = xl + skip; i <= end; ++i, ++d, u += du, v += dv)
        if (Op::put(d, pix[(v >> 16) * w + (u >> 16)])) return true;
    return false;
}

// The rotated fill over four screen corners (graphic order TL, TR, BR, BL).
template <class Op>
bool rotated(const Target& t, const uint8_t* pix, int32_t w, int32_t h, const Corner c[4], int32_t flags)
{
    int top = 0;
    int32_t min_y = c[0].y, max_y = c[0].y;
    for (int k = 1; k < 4; ++k) {
        if (c[k].y < min_y) {
            min_y = c[k].y;
            top = k;
        }
        max_y = std::max(max_y, c[k].y);
    }
    const int64_t W = int64_t{w} * 65536, H = int64_t{h} * 65536;
    const int64_t tu[4] = {0, W - 1, W - 1, 0}, tv[4] = {0, 0, H - 1, H - 1};
    const bool swap = ((flags & kMirrorX) != 0) != ((flags & kMirrorY) != 0);
    if (min_y == max_y) {
        // One row: from the leftmost corner to the rightmost one.
        int lo = 0, hi = 0;
        for (int k = 1; k < 4; ++k) {
            if (c[k].x < c[lo].x) lo = k;
            if (c[k].x > c[hi].x) hi = k;
        }
        if (min_y < t.cy0 || min_y >= t.cy1 || c[lo].x >= t.cx1 || c[hi].x < t.cx0 || c[lo].x >= c[hi].x) return false;
        return scan_row<Op>(t, pix, w, min_y, c[lo].x, c[hi].x, {0, tu[lo], tv[lo]}, {0, tu[hi], tv[hi]});
    }
    Walker fw, bw;
    build_walker(fw, c, top, +1, max_y);
    build_walker(bw, c, top, -1, max_y);
    prepare_walker(fw, c, tu, tv, W, H);
    prepare_walker(bw, c, tu, tv, W, H);
    const int64_t ra = std::max<int64_t>(min_y, t.cy0), rb = std::min<int64_t>(max_y, int64_t{t.cy1} - 1);
    for (int64_t r = ra; r <= rb; ++r) {
        Edge left = walk(bw, c, tu, tv, r, max_y);
        Edge right = walk(fw, c, tu, tv, r, max_y);
        if (swap) std::swap(left, right);
        // Texture coordinates stay inside the graphic whatever the corners.
        for (Edge* e : {&left, &right}) {
            e->u = std::clamp<int64_t>(e->u, 0, W - 1);
            e->v = std::clamp<int64_t>(e->v, 0, H - 1);
        }
        const int64_t xl = left.x >> 16, xr = right.x >> 16;
        if (xl >= t.cx1 || xr < t.cx0 || xl >= xr) continue;
        if (scan_row<Op>(t, pix, w, r, xl, xr, left, right)) return true;
    }
    return false;
}

}  // namespace raster
