#include "scene/path_find.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "files/blocks.h"
#include "graphics/graphic_table.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/interpreter.h"
#include "vm/layout.h"
#include "vm/memory.h"

uint32_t* distancias = nullptr;
uint16_t* distancias2 = nullptr;
uint16_t* siguientes = nullptr;
int32_t find_status = 0;
int32_t choque_linea = 0;

namespace {

// The map of the call in progress and the search state.
uint8_t* map = nullptr;
int32_t an = 0, al = 0;   // map width and height in cells
int32_t tile = 1;
int32_t modo = 0;
int32_t ax = 0, ay = 0;   // start cell
int32_t bx = 0, by = 0;   // target cell
int32_t b = 0;            // its number
int32_t fin = 0;          // the target has been reached

// What the search knows of each cell, by cell number: built from the map at
// the start of every search, with the ring of cells around the map marked as
// walls, so that a neighbour is looked at without testing the map's edges,
// and nothing of the last search needs clearing.
constexpr uint8_t kWall = 1;      // blocked, or outside the map
constexpr uint8_t kReached = 2;   // the search has given it a cost
uint8_t* cell_state = nullptr;

// The least-cost search keeps its open list in cost order, and a new cell
// goes after the last cell of lower cost still ahead of the current one.
// Instead of walking far along the list to find that cell, the last cell of
// each cost is kept here. The cells ahead cost from the current cell's cost to 14 more
// (the current cell's cost never falls, and a new cell costs at most 14 more
// than it), so 16 costs in turn share the slots, and a new cell looks at no
// more than 14 of them. The order of the list is exactly that of the walk.
struct CostTail {
    uint32_t cost;   // the cost whose last cell this slot holds (0: none)
    int32_t cell;
};
constexpr uint32_t kCostRing = 16;
CostTail cost_tail[kCostRing];
constexpr int kShortWalk = 4;   // steps along the list before the index is used

// Offsets of the eight neighbours of a cell number.
constexpr int32_t kLeft = -1, kRight = 1, kUp = -kSearchStride, kDown = kSearchStride;

[[gnu::always_inline]] inline int32_t cell_x(int32_t n)
{
    return n % kSearchStride - 1;
}

[[gnu::always_inline]] inline int32_t cell_y(int32_t n)
{
    return n / kSearchStride - 1;
}

[[gnu::always_inline]] inline int32_t cell_number(int32_t cx, int32_t cy)
{
    return (cx + 1) + (cy + 1) * kSearchStride;
}

[[gnu::always_inline]] inline bool inside_map(int32_t cx, int32_t cy)
{
    return cx >= 0 && cy >= 0 && cx < an && cy < al;
}

// A free cell of the map: inside it and of value 0.
[[gnu::always_inline]] inline bool open_cell(int32_t cx, int32_t cy)
{
    return inside_map(cx, cy) && map[cy * an + cx] == 0;
}

bool point_inside(int64_t x, int64_t y)
{
    return x >= 0 && y >= 0 && x < static_cast<int64_t>(tile) * an && y < static_cast<int64_t>(tile) * al;
}

// The checks the three built-ins share, in the order they are reported:
// the tile, the graphic, the map's size. The map on success, else null.
uint8_t* grid_of(int32_t file, int32_t code, int32_t t)
{
    if (t < 1 || t > 256) {
        e(151);
        return nullptr;
    }
    uint8_t* gr = graphic_lookup(file, code);
    if (!gr) return nullptr;
    const int32_t w = gr_width(gr), h = gr_height(gr);
    if (w < 1 || w > kGridSide || h < 1 || h > kGridSide) {
        e(152);
        return nullptr;
    }
    an = w;
    al = h;
    tile = t;
    return gr_pixels(gr);
}

// A sample of the line test: a blocked cell (or, never expected, a point
// outside the grid) sets choque_linea.
void sample(int32_t x, int32_t y)
{
    if (!point_inside(x, y) || map[(y / tile) * an + x / tile] != 0) choque_linea = 1;
}

// Walks from (x0, y0) to (x1, y1) along the longer axis, one sample per
// pixel of that axis, the start not sampled and the end sampled.
void bresenham(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const int32_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    int64_t x = x0, y = y0;
    if (adx >= ady) {
        int64_t err = adx / 2;
        for (int64_t i = 0; i < adx; ++i) {
            x += sx;
            err -= ady;
            if (err < 0) {
                y += sy;
                err += adx;
            }
            sample(static_cast<int32_t>(x), static_cast<int32_t>(y));
        }
    } else {
        int64_t err = ady / 2;
        for (int64_t i = 0; i < ady; ++i) {
            y += sy;
            err -= adx;
            if (err < 0) {
                x += sx;
                err += ady;
            }
            sample(static_cast<int32_t>(x), static_cast<int32_t>(y));
        }
    }
}

// Whether any of the `count` bytes from `p` is not 0, a word at a time.
bool any_set(const uint8_t* p, int64_t count)
{
    int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word != 0) return true;
    }
    uint8_t rest = 0;
    for (; i < count; ++i) rest |= p[i];
    return rest != 0;
}

// The same samples as `bresenham` from (x0, y0) to (x1, y1), both inside
// the grid, looked at a cell at a time: whether any of them lies on a blocked
// cell (which sample comes first does not matter for that). After i steps
// along the longer axis (n steps in all) the walk has moved
// k(i) = ceil((i * m - n / 2) / n) (at least 0) along the shorter one (m steps
// in all), never backward; so the samples that lie in one cell of the
// shorter axis are those of consecutive steps, and they cover every cell of
// the longer axis from the one at the first of those steps to the one at the
// last. The segment is looked at as one such run of cells for each cell of
// the shorter axis it passes, a run along a row read a word at a time: a
// line across a map of large tiles costs its cells instead of its pixels.
bool cells_blocked(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool x_major = adx >= ady;
    const int64_t n = x_major ? adx : ady, m = x_major ? ady : adx, half = n / 2;
    const int64_t p0 = x_major ? x0 : y0, q0 = x_major ? y0 : x0;
    const int64_t sp = (x_major ? dx : dy) < 0 ? -1 : 1, sq = (x_major ? dy : dx) < 0 ? -1 : 1;
    // The first step whose shorter-axis offset k(i) is at least k (n + 1: none).
    const auto first_step = [&](int64_t k) -> int64_t {
        if (k <= 0) return 1;
        if (k > m) return n + 1;
        return ((k - 1) * n + half) / m + 1;
    };
    // The shorter axis's cells from the start point's (which may hold no
    // sample) to the end point's.
    const int64_t last_q = (q0 + sq * m) / tile;
    for (int64_t q = q0 / tile;; q += sq) {
        // The offsets k that fall in cell q, and the steps that reach them.
        int64_t k_low = sq > 0 ? q * tile - q0 : q0 - (q * tile + tile - 1);
        int64_t k_high = sq > 0 ? q * tile + tile - 1 - q0 : q0 - q * tile;
        if (k_low < 0) k_low = 0;
        if (k_high > m) k_high = m;
        const int64_t i_first = first_step(k_low), i_last = first_step(k_high + 1) - 1;
        if (i_first <= i_last) {
            int64_t a = (p0 + sp * i_first) / tile, z = (p0 + sp * i_last) / tile;
            if (a > z) std::swap(a, z);
            if (x_major) {
                if (any_set(map + q * an + a, z - a + 1)) return true;
            } else {
                for (int64_t c = a; c <= z; ++c)
                    if (map[c * an + q] != 0) return true;
            }
        }
        if (q == last_q) break;
    }
    return false;
}

// The line test (`puede_ir`). A walk toward smaller coordinates of its
// longer axis tests the end point's cell first and then walks from the end
// toward the start. Between points inside the grid every sample is inside
// it, and the cells are walked instead of the pixels.
void puede_ir(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    choque_linea = 0;
    if (x0 == x1 && y0 == y1) return;
    const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
    const bool backward = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy) ? dx < 0 : dy < 0;
    if (!path_line_by_pixels && point_inside(x0, y0) && point_inside(x1, y1)) {
        if (backward) {
            sample(x1, y1);
            if (!choque_linea && cells_blocked(x1, y1, x0, y0)) choque_linea = 1;
        } else if (cells_blocked(x0, y0, x1, y1)) {
            choque_linea = 1;
        }
        return;
    }
    if (backward) {
        sample(x1, y1);
        bresenham(x1, y1, x0, y0);
    } else {
        bresenham(x0, y0, x1, y1);
    }
}

uint16_t estimate(int32_t cx, int32_t cy)
{
    const int32_t dx = cx > bx ? cx - bx : bx - cx, dy = cy > by ? cy - by : by - cy;
    return static_cast<uint16_t>(dx < dy ? dy + dx / 4 : dx + dy / 4);
}

uint32_t key_of(int32_t n)
{
    return modo == 0 ? distancias2[n] : distancias[n];
}

// Adds cell n reached from cell c with the step cost: inserted after c,
// before the first following cell whose key is not smaller.
void add(int32_t c, int32_t n, uint32_t step)
{
    distancias[n] = distancias[c] + step;
    cell_state[n] |= kReached;
    if (modo == 0) distancias2[n] = estimate(cell_x(n), cell_y(n));
    const uint32_t key = key_of(n);
    int32_t at = c;
    const bool indexed = modo != 0 && !path_find_linear_insertion;
    // A short way along the list is walked; a longer one is skipped through
    // the index: to the largest lower cost that has a cell ahead of the
    // current one (the last cell of a cost at least the current cell's is
    // that cell itself or one ahead of it).
    for (int walked = 0; siguientes[at] != kListEnd && key_of(siguientes[at]) < key; ++walked) {
        if (indexed && walked == kShortWalk) {
            for (uint32_t j = key - 1; j >= distancias[c]; --j) {
                if (cost_tail[j % kCostRing].cost == j) {
                    at = cost_tail[j % kCostRing].cell;
                    break;
                }
            }
            break;
        }
        at = siguientes[at];
    }
    siguientes[n] = siguientes[at];
    siguientes[at] = static_cast<uint16_t>(n);
    // A new cell goes before the cells of its own cost, so it becomes the
    // last of them only when none is there yet.
    if (indexed && cost_tail[key % kCostRing].cost != key) cost_tail[key % kCostRing] = {key, n};
    if (n == b) fin = 1;
}

// Adds the free neighbours of cell c not reached yet: the orthogonal ones,
// then the diagonal ones whose two cells beside them on that side are free.
void expand(int32_t c)
{
    const uint8_t* s = cell_state;
    const bool left = !(s[c + kLeft] & kWall), right = !(s[c + kRight] & kWall);
    const bool up = !(s[c + kUp] & kWall), down = !(s[c + kDown] & kWall);
    // A state of 0: free and not reached.
    if (s[c + kLeft] == 0) add(c, c + kLeft, 10);
    if (s[c + kRight] == 0) add(c, c + kRight, 10);
    if (s[c + kUp] == 0) add(c, c + kUp, 10);
    if (s[c + kDown] == 0) add(c, c + kDown, 10);
    if (left && up && s[c + kLeft + kUp] == 0) add(c, c + kLeft + kUp, 14);
    if (left && down && s[c + kLeft + kDown] == 0) add(c, c + kLeft + kDown, 14);
    if (right && up && s[c + kRight + kUp] == 0) add(c, c + kRight + kUp, 14);
    if (right && down && s[c + kRight + kDown] == 0) add(c, c + kRight + kDown, 14);
}

// One step of the route walk from cell n toward the start, in the direction
// `dir` (a neighbour's offset, 0 at first): to a reached neighbour of least
// cost, the later one in the order among equals (a diagonal only when both
// cells beside it on that side were reached); with no such neighbour, the
// previous direction again, unless that leaves the map.
void step_back(int32_t& n, int32_t& dir)
{
    const uint8_t* s = cell_state;
    const uint32_t* d = distancias;
    const bool left = s[n + kLeft] & kReached, right = s[n + kRight] & kReached;
    const bool up = s[n + kUp] & kReached, down = s[n + kDown] & kReached;
    uint32_t best = d[n];
    int32_t chosen = 0;
    const auto consider = [&](bool ok, int32_t offset) {
        if (ok && d[n + offset] <= best) {
            best = d[n + offset];
            chosen = offset;
        }
    };
    consider(left, kLeft);
    consider(right, kRight);
    consider(up, kUp);
    consider(down, kDown);
    consider(left && up && (s[n + kLeft + kUp] & kReached), kLeft + kUp);
    consider(left && down && (s[n + kLeft + kDown] & kReached), kLeft + kDown);
    consider(right && up && (s[n + kRight + kUp] & kReached), kRight + kUp);
    consider(right && down && (s[n + kRight + kDown] & kReached), kRight + kDown);
    if (chosen != 0) {
        dir = chosen;
    } else {
        const int32_t x = cell_x(n + dir), y = cell_y(n + dir);
        if (x < 0 || y < 0 || x >= an || y >= al) return;   // never leave the map
    }
    n += dir;
}

int32_t centre(int32_t c)
{
    return tile / 2 + tile * c;
}

// Builds the route (`calcula_vertices`) into `out` (room for m points) from
// the process at (px, py) to the target point (tx, ty); the number of points,
// 0 when they do not fit.
int32_t calcula_vertices(int32_t* out, int32_t m, int32_t px, int32_t py, int32_t tx, int32_t ty)
{
    if (m < 1) return 0;
    int32_t slot = m - 1;
    out[2 * slot] = tx;
    out[2 * slot + 1] = ty;
    int32_t anchor_x = tx, anchor_y = ty;
    const int32_t start = cell_number(ax, ay);
    const auto write_point = [&](int32_t x, int32_t y) {
        if (slot == 0) return false;
        --slot;
        out[2 * slot] = x;
        out[2 * slot + 1] = y;
        anchor_x = x;
        anchor_y = y;
        return true;
    };
    // The cells the walk steps through from the current one (ahead[0]), and
    // the direction it arrived in at each; `known` of them are worked out.
    // Every step depends only on the cell and the direction it came from, so
    // the steps looked ahead at and not taken are kept for the next round
    // instead of being worked out again. The steps stop at the start cell.
    int32_t ahead[9], ahead_dir[9];
    ahead[0] = cell_number(bx, by);
    ahead_dir[0] = 0;
    int known = 1;
    const auto look_ahead = [&](int steps) {
        for (; known <= steps; ++known) {
            ahead[known] = ahead[known - 1];
            ahead_dir[known] = ahead_dir[known - 1];
            if (ahead[known] != start) step_back(ahead[known], ahead_dir[known]);
        }
    };
    const auto line_to = [&](int k) {
        puede_ir(anchor_x, anchor_y, centre(cell_x(ahead[k])), centre(cell_y(ahead[k])));
        return choque_linea != 0;
    };
    // Bounded: every step moves to a cheaper or equal cell, and a walk of
    // more steps than the map has cells could only be circling.
    for (int32_t guard = 0; ahead[0] != start && guard <= kGridCells; ++guard) {
        int k = 1;
        bool blocked;
        if (distancias[ahead[0]] <= 112) {
            look_ahead(1);
            blocked = line_to(1);
        } else {
            // Look ahead 8, then 4, then 2 steps, and move to the first of
            // them in sight; none: one step, and its line decides.
            look_ahead(8);
            k = 0;
            for (const int jump : {8, 4, 2}) {
                if (!line_to(jump)) {
                    k = jump;
                    break;
                }
            }
            blocked = k == 0 && line_to(1);
            if (k == 0) k = 1;
        }
        if (blocked && !write_point(centre(cell_x(ahead[0])), centre(cell_y(ahead[0])))) return 0;
        known -= k;
        for (int i = 0; i < known; ++i) {
            ahead[i] = ahead[i + k];
            ahead_dir[i] = ahead_dir[i + k];
        }
    }
    if ((px != centre(ax) || py != centre(ay))) {
        puede_ir(anchor_x, anchor_y, px, py);
        if (choque_linea && !write_point(centre(ax), centre(ay))) return 0;
    }
    const int32_t count = m - slot;
    std::memmove(out, out + 2 * slot, sizeof(int32_t) * 2 * static_cast<size_t>(count));
    return count;
}

// Marks the map's cells free or walls for a search, and the ring of cells
// around the map as walls.
void build_cell_state()
{
    uint8_t* row = cell_state;
    std::memset(row, kWall, static_cast<size_t>(an) + 2);
    for (int32_t cy = 0; cy < al; ++cy) {
        row += kSearchStride;
        const uint8_t* pixels = map + static_cast<size_t>(cy) * an;
        row[0] = kWall;
        for (int32_t cx = 0; cx < an; ++cx) row[cx + 1] = pixels[cx] != 0 ? kWall : 0;
        row[an + 1] = kWall;
    }
    std::memset(row + kSearchStride, kWall, static_cast<size_t>(an) + 2);
}

// Moves a target that lies on a blocked cell to the middle of the edge it
// shares with a free neighbour, tried in an order that depends on where the
// start lies. False when all four are blocked.
bool move_target(int32_t& x, int32_t& y)
{
    enum { left, right, up, down };
    const bool start_left = ax < bx, start_above = ay < by;
    int order[4];
    if (start_left && start_above) {
        const int o[4] = {left, up, right, down};
        std::memcpy(order, o, sizeof o);
    } else if (start_left) {
        const int o[4] = {left, down, up, right};
        std::memcpy(order, o, sizeof o);
    } else if (start_above) {
        const int o[4] = {right, up, down, left};
        std::memcpy(order, o, sizeof o);
    } else {
        const int o[4] = {right, down, left, up};
        std::memcpy(order, o, sizeof o);
    }
    for (const int side : order) {
        const int32_t nx = bx + (side == left ? -1 : side == right ? 1 : 0);
        const int32_t ny = by + (side == up ? -1 : side == down ? 1 : 0);
        if (!open_cell(nx, ny)) continue;
        switch (side) {
        case left: x = tile * bx - 1, y = tile * by + tile / 2; break;
        case right: x = tile * (bx + 1), y = tile * by + tile / 2; break;
        case up: x = tile * bx + tile / 2, y = tile * by - 1; break;
        default: x = tile * bx + tile / 2, y = tile * (by + 1); break;
        }
        bx = nx;
        by = ny;
        return true;
    }
    return false;
}

int32_t own_x()
{
    return mem[id + layout::x];
}

int32_t own_y()
{
    return mem[id + layout::y];
}

int32_t find_route(int32_t mode, int32_t x, int32_t y, int32_t array, int32_t count)
{
    const int32_t px = own_x(), py = own_y();
    if (!point_inside(x, y) || !point_inside(px, py)) return 0;
    modo = mode;
    ax = px / tile, ay = py / tile;
    bx = x / tile, by = y / tile;
    if (!open_cell(bx, by) && !move_target(x, y)) return 0;
    if (ax == bx && ay == by) {
        if (count <= 1) return 0;
        cell(array) = x;
        cell(array + 1) = y;
        return 1;
    }
    if (!find_status && !init_find()) {
        e(100);
        return 0;
    }
    uint8_t& start_value = map[ay * an + ax];
    const uint8_t cas_inicial = start_value;
    start_value = 0;
    build_cell_state();
    b = cell_number(bx, by);
    const int32_t start = cell_number(ax, ay);
    distancias[start] = 1;
    cell_state[start] = kReached;
    siguientes[start] = kListEnd;
    fin = 0;
    for (CostTail& t : cost_tail) t = {0, 0};
    int32_t c = start;
    while (!fin) {
        expand(c);
        if (fin) break;
        if (siguientes[c] == kListEnd) {
            start_value = cas_inicial;
            return 0;
        }
        c = siguientes[c];
    }
    const int32_t m = count / 2;
    int32_t route[2 * 64];
    int32_t* out = m <= 64 ? route : static_cast<int32_t*>(std::malloc(sizeof(int32_t) * 2 * static_cast<size_t>(m)));
    int32_t points = 0;
    if (out) {
        points = calcula_vertices(out, m, px, py, x, y);
        for (int32_t i = 0; i < 2 * points; ++i) cell(array + i) = out[i];
        if (out != route) std::free(out);
    } else {
        e(100);
    }
    start_value = cas_inicial;
    return points;
}

}  // namespace

bool path_find_linear_insertion = false;
bool path_line_by_pixels = false;

bool init_find()
{
    distancias = static_cast<uint32_t*>(std::calloc(kSearchCells, sizeof(uint32_t)));
    distancias2 = static_cast<uint16_t*>(std::calloc(kSearchCells, sizeof(uint16_t)));
    siguientes = static_cast<uint16_t*>(std::calloc(kSearchCells, sizeof(uint16_t)));
    cell_state = static_cast<uint8_t*>(std::calloc(kSearchCells, sizeof(uint8_t)));
    if (!distancias || !distancias2 || !siguientes || !cell_state) {
        ia_reset();
        return false;
    }
    find_status = 1;
    return true;
}

void ia_reset()
{
    std::free(distancias);
    std::free(distancias2);
    std::free(siguientes);
    std::free(cell_state);
    distancias = nullptr;
    distancias2 = nullptr;
    siguientes = nullptr;
    cell_state = nullptr;
    path_find_linear_insertion = false;
    path_line_by_pixels = false;
    find_status = 0;
    choque_linea = 0;
    map = nullptr;
}

// path_find(mode, file, graphic, tile, x, y, array, count) -> route points.
void bi_path_find()
{
    int32_t* p = builtin_params(8);
    const int32_t mode = p[0], file = p[1], code = p[2], t = p[3], x = p[4], y = p[5], array = p[6], count = p[7];
    int32_t result = 0;
    if (!mem_range_ok(array, static_cast<int64_t>(count) * 4)) {
        e(122);
    } else if ((map = grid_of(file, code, t))) {
        result = find_route(mode, x, y, array, count);
    }
    builtin_result(8, result);
}

// path_line(file, graphic, tile, x, y) -> 1 when the segment from the
// process to (x, y) crosses no blocked cell.
void bi_path_line()
{
    int32_t* p = builtin_params(5);
    int32_t result = 0;
    if ((map = grid_of(p[0], p[1], p[2]))) {
        const int32_t px = own_x(), py = own_y();
        if (point_inside(p[3], p[4]) && point_inside(px, py)) {
            puede_ir(px, py, p[3], p[4]);
            result = choque_linea ? 0 : 1;
        }
    }
    builtin_result(5, result);
}

// path_free(file, graphic, tile, x, y) -> 1 when (x, y) lies on a free cell.
void bi_path_free()
{
    int32_t* p = builtin_params(5);
    int32_t result = 0;
    if ((map = grid_of(p[0], p[1], p[2])) && point_inside(p[3], p[4]))
        result = map[(p[4] / tile) * an + p[3] / tile] == 0 ? 1 : 0;
    builtin_result(5, result);
}
