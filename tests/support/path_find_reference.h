// A plain route search written from the rules of `path_find`, with nothing
// made fast: the open list walked cell by cell to place each new cell, every
// step of the route walk found afresh, the line test sampling every pixel.
// The run-time's search must give exactly its routes; the unit tests and the
// path-finding fuzz target compare the two.
#pragma once

#include <cstdint>
#include <vector>

struct RouteQuery {
    int32_t w = 1, h = 1;            // map size in cells
    std::vector<uint8_t> map;        // w * h pixels, non-zero blocked
    int32_t tile = 1, mode = 0;
    int32_t px = 0, py = 0;          // the process's position
    int32_t tx = 0, ty = 0;          // the target point
    int32_t count = 0;               // cells of the result array
};

// The points `path_find` writes (x0, y0, x1, y1, ...); empty for result 0.
inline std::vector<int32_t> reference_route(const RouteQuery& q)
{
    const int32_t w = q.w, h = q.h, tile = q.tile;
    std::vector<uint8_t> map = q.map;
    const auto inside_point = [&](int64_t x, int64_t y) {
        return x >= 0 && y >= 0 && x < int64_t{tile} * w && y < int64_t{tile} * h;
    };
    const auto inside = [&](int32_t cx, int32_t cy) { return cx >= 0 && cy >= 0 && cx < w && cy < h; };
    const auto open = [&](int32_t cx, int32_t cy) { return inside(cx, cy) && map[cy * w + cx] == 0; };
    if (!inside_point(q.tx, q.ty) || !inside_point(q.px, q.py)) return {};
    const int32_t ax = q.px / tile, ay = q.py / tile;
    int32_t bx = q.tx / tile, by = q.ty / tile, tx = q.tx, ty = q.ty;

    // A target in a wall moves to a free neighbour, tried in an order that
    // depends on where the start lies.
    if (!open(bx, by)) {
        enum { left, right, up, down };
        static constexpr int orders[4][4] = {
            {left, up, right, down}, {left, down, up, right}, {right, up, down, left}, {right, down, left, up}};
        const int* order = orders[(ax < bx ? 0 : 2) + (ay < by ? 0 : 1)];
        bool moved = false;
        for (int k = 0; k < 4 && !moved; ++k) {
            const int side = order[k];
            const int32_t nx = bx + (side == left ? -1 : side == right ? 1 : 0);
            const int32_t ny = by + (side == up ? -1 : side == down ? 1 : 0);
            if (!open(nx, ny)) continue;
            if (side == left) tx = tile * bx - 1, ty = tile * by + tile / 2;
            if (side == right) tx = tile * (bx + 1), ty = tile * by + tile / 2;
            if (side == up) tx = tile * bx + tile / 2, ty = tile * by - 1;
            if (side == down) tx = tile * bx + tile / 2, ty = tile * (by + 1);
            bx = nx, by = ny;
            moved = true;
        }
        if (!moved) return {};
    }
    if (ax == bx && ay == by) return q.count > 1 ? std::vector<int32_t>{tx, ty} : std::vector<int32_t>{};

    // The search, with the start cell free while it runs.
    map[ay * w + ax] = 0;
    std::vector<int64_t> cost(static_cast<size_t>(w) * h, 0), guess(cost.size(), 0);
    std::vector<int32_t> next(cost.size(), -1);
    const int32_t start = ay * w + ax, goal = by * w + bx;
    cost[start] = 1;
    const auto key = [&](int32_t n) { return q.mode == 0 ? guess[n] : cost[n]; };
    bool fin = false;
    for (int32_t c = start;;) {
        const int32_t cx = c % w, cy = c / w;
        const auto add = [&](int32_t nx, int32_t ny, int64_t step) {
            const int32_t n = ny * w + nx;
            cost[n] = cost[c] + step;
            const int32_t dx = nx > bx ? nx - bx : bx - nx, dy = ny > by ? ny - by : by - ny;
            guess[n] = dx < dy ? dy + dx / 4 : dx + dy / 4;
            int32_t at = c;
            while (next[at] != -1 && key(next[at]) < key(n)) at = next[at];
            next[n] = next[at];
            next[at] = n;
            if (n == goal) fin = true;
        };
        const bool l = open(cx - 1, cy), r = open(cx + 1, cy), u = open(cx, cy - 1), d = open(cx, cy + 1);
        if (l && cost[c - 1] == 0) add(cx - 1, cy, 10);
        if (r && cost[c + 1] == 0) add(cx + 1, cy, 10);
        if (u && cost[c - w] == 0) add(cx, cy - 1, 10);
        if (d && cost[c + w] == 0) add(cx, cy + 1, 10);
        if (l && u && open(cx - 1, cy - 1) && cost[c - w - 1] == 0) add(cx - 1, cy - 1, 14);
        if (l && d && open(cx - 1, cy + 1) && cost[c + w - 1] == 0) add(cx - 1, cy + 1, 14);
        if (r && u && open(cx + 1, cy - 1) && cost[c - w + 1] == 0) add(cx + 1, cy - 1, 14);
        if (r && d && open(cx + 1, cy + 1) && cost[c + w + 1] == 0) add(cx + 1, cy + 1, 14);
        if (fin) break;
        if (next[c] == -1) return {};
        c = next[c];
    }

    // The line test: a pixel walk along the longer axis, the start not
    // sampled, the end sampled; toward smaller coordinates the end first,
    // then from the end back. A sample off the grid counts as blocked.
    const auto blocked_at = [&](int64_t x, int64_t y) {
        return !inside_point(x, y) || map[(y / tile) * w + x / tile] != 0;
    };
    const auto walk = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        const int64_t dx = x1 - x0, dy = y1 - y0, adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
        const int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
        const bool x_major = adx >= ady;
        const int64_t n = x_major ? adx : ady, m = x_major ? ady : adx;
        int64_t x = x0, y = y0, err = n / 2;
        bool hit = false;
        for (int64_t i = 0; i < n; ++i) {
            if (x_major) x += sx; else y += sy;
            err -= m;
            if (err < 0) {
                if (x_major) y += sy; else x += sx;
                err += n;
            }
            hit = blocked_at(x, y) || hit;
        }
        return hit;
    };
    const auto line_blocked = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        if (x0 == x1 && y0 == y1) return false;
        const int64_t dx = x1 - x0, dy = y1 - y0;
        const bool backward = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy) ? dx < 0 : dy < 0;
        if (backward) return blocked_at(x1, y1) || walk(x1, y1, x0, y0);
        return walk(x0, y0, x1, y1);
    };

    // The route walk from the target cell back to the start.
    const int32_t m = q.count / 2;
    if (m < 1) return {};
    std::vector<int32_t> out(2 * static_cast<size_t>(m));
    int32_t slot = m - 1;
    out[2 * slot] = tx, out[2 * slot + 1] = ty;
    int64_t anchor_x = tx, anchor_y = ty;
    const auto centre = [&](int32_t c) { return tile / 2 + tile * c; };
    const auto reached = [&](int32_t cx, int32_t cy) { return inside(cx, cy) && cost[cy * w + cx] != 0; };
    // One step to the reached neighbour of least cost, the later in the
    // order among equals (a diagonal only with both cells beside it on that
    // side reached); with none, the previous direction, if it stays on the map.
    const auto step = [&](int32_t& cx, int32_t& cy, int32_t& dx, int32_t& dy) {
        static constexpr int32_t order[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        int64_t best = cost[cy * w + cx];
        bool chosen = false;
        for (const auto& o : order) {
            if (o[0] && o[1] && (!reached(cx + o[0], cy) || !reached(cx, cy + o[1]))) continue;
            if (!reached(cx + o[0], cy + o[1])) continue;
            if (cost[(cy + o[1]) * w + cx + o[0]] <= best) {
                best = cost[(cy + o[1]) * w + cx + o[0]];
                dx = o[0], dy = o[1];
                chosen = true;
            }
        }
        if (!chosen && !inside(cx + dx, cy + dy)) return;
        cx += dx, cy += dy;
    };
    const auto write_point = [&](int32_t x, int32_t y) {
        if (slot == 0) return false;
        --slot;
        out[2 * slot] = x, out[2 * slot + 1] = y;
        anchor_x = x, anchor_y = y;
        return true;
    };
    int32_t cx = bx, cy = by, dx = 0, dy = 0;
    for (int32_t guard = 0; !(cx == ax && cy == ay) && guard <= 254 * 254; ++guard) {
        int32_t nx = cx, ny = cy, ndx = dx, ndy = dy;
        bool blocked;
        if (cost[cy * w + cx] <= 112) {
            step(nx, ny, ndx, ndy);
            blocked = line_blocked(anchor_x, anchor_y, centre(nx), centre(ny));
        } else {
            // Up to eight steps ahead, stopping at the start cell.
            int32_t sx[9] = {cx}, sy[9] = {cy}, sdx[9] = {dx}, sdy[9] = {dy};
            for (int k = 1; k <= 8; ++k) {
                sx[k] = sx[k - 1], sy[k] = sy[k - 1], sdx[k] = sdx[k - 1], sdy[k] = sdy[k - 1];
                if (!(sx[k] == ax && sy[k] == ay)) step(sx[k], sy[k], sdx[k], sdy[k]);
            }
            int k = 0;
            for (const int jump : {8, 4, 2})
                if (!line_blocked(anchor_x, anchor_y, centre(sx[jump]), centre(sy[jump]))) {
                    k = jump;
                    break;
                }
            blocked = false;
            if (k == 0) {
                k = 1;
                blocked = line_blocked(anchor_x, anchor_y, centre(sx[1]), centre(sy[1]));
            }
            nx = sx[k], ny = sy[k], ndx = sdx[k], ndy = sdy[k];
        }
        if (blocked && !write_point(centre(cx), centre(cy))) return {};
        cx = nx, cy = ny, dx = ndx, dy = ndy;
    }
    if ((q.px != centre(ax) || q.py != centre(ay)) && line_blocked(anchor_x, anchor_y, q.px, q.py) &&
        !write_point(centre(ax), centre(ay)))
        return {};
    return std::vector<int32_t>(out.begin() + 2 * slot, out.end());
}
