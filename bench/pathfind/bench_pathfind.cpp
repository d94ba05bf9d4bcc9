// Path finding on 254 x 254 grids: random obstacles (tile 4), and a
// serpentine maze whose corridors are one cell wide (tile 256, so that the
// route's straight-line tests cross long segments), along rows and along
// columns. The time of one
// `path_find` search (both modes, through the built-in as a game calls it),
// beside a textbook A* on the same grid with the same 10/14 step costs and
// the same rule against cutting corners (binary heap, octile estimate), in
// the same run. Searches alternate, and medians of the rounds are printed.
// Arguments (for a profiler): the number of rounds (15), and "maze" or
// "random" to time one grid only.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <random>
#include <vector>

#include "common/median.h"
#include "files/blocks.h"
#include "graphics/graphic_table.h"
#include "scene/path_find.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/interpreter.h"
#include "vm/layout.h"
#include "vm/memory.h"

namespace {

constexpr int kSide = 254;
constexpr int32_t kProcess = 1001;
constexpr int32_t kRoute = 4001;
constexpr int32_t kCode = 1000;

struct Grid {
    std::vector<uint8_t> cells;   // 1 blocked
    bool blocked(int x, int y) const
    {
        return x < 0 || y < 0 || x >= kSide || y >= kSide || cells[static_cast<size_t>(y) * kSide + x] != 0;
    }
};

// The reference: A* with a binary heap; returns the route's cost (0: none).
int astar(const Grid& grid, int sx, int sy, int tx, int ty)
{
    std::vector<int> cost(kSide * kSide, -1);
    using Entry = std::pair<int, int>;   // estimate + cost, cell
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    const auto estimate = [&](int x, int y) {
        const int dx = std::abs(x - tx), dy = std::abs(y - ty);
        return 10 * std::max(dx, dy) + 4 * std::min(dx, dy);
    };
    cost[sy * kSide + sx] = 0;
    open.push({estimate(sx, sy), sy * kSide + sx});
    while (!open.empty()) {
        const auto [f, n] = open.top();
        open.pop();
        const int x = n % kSide, y = n / kSide;
        if (f - estimate(x, y) > cost[n]) continue;   // a stale entry
        if (x == tx && y == ty) return cost[n];
        static constexpr int steps[8][3] = {{-1, 0, 10}, {1, 0, 10}, {0, -1, 10}, {0, 1, 10},
                                            {-1, -1, 14}, {-1, 1, 14}, {1, -1, 14}, {1, 1, 14}};
        for (const auto& s : steps) {
            const int nx = x + s[0], ny = y + s[1];
            if (grid.blocked(nx, ny)) continue;
            if (s[0] && s[1] && (grid.blocked(x + s[0], y) || grid.blocked(x, y + s[1]))) continue;
            const int m = ny * kSide + nx, c = cost[n] + s[2];
            if (cost[m] >= 0 && cost[m] <= c) continue;
            cost[m] = c;
            open.push({c + estimate(nx, ny), m});
        }
    }
    return 0;
}

int32_t run_path_find(int32_t mode, int32_t tile, int tx, int ty)
{
    sp = 0;
    for (const int32_t p : {mode, 0, kCode, tile, tx * tile + tile / 2, ty * tile + tile / 2, kRoute, 1200})
        pila[++sp] = p;
    bi_path_find();
    return pila[1];
}

double seconds_of(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times both modes and the reference on `grid` from cell (sx, sy) to cell
// (tx, ty); false when the grid has no route.
int rounds = 15;

bool measure(const char* name, const Grid& grid, int32_t tile, int sx, int sy, int tx, int ty)
{
    std::vector<uint8_t> block(1330 + 64 + grid.cells.size(), 0);
    uint8_t* gr = block.data() + 1330;
    const int32_t side = kSide;
    std::memcpy(gr + 52, &side, 4);
    std::memcpy(gr + 56, &side, 4);
    std::memcpy(gr + 64, grid.cells.data(), grid.cells.size());
    g[0].grf[kCode] = gr;
    id = kProcess;
    mem[kProcess + layout::x] = sx * tile + tile / 2;
    mem[kProcess + layout::y] = sy * tile + tile / 2;

    const int reference_cost = astar(grid, sx, sy, tx, ty);
    if (reference_cost == 0) {
        std::printf("pathfind: the %s has no route\n", name);
        g[0].grf[kCode] = nullptr;
        return false;
    }
    const int n_rounds = rounds;
    std::vector<double> best_first, least_cost, reference;
    int32_t points0 = 0, points1 = 0;
    for (int r = 0; r < n_rounds; ++r) {
        auto t = std::chrono::steady_clock::now();
        points0 = run_path_find(0, tile, tx, ty);
        best_first.push_back(seconds_of(t));
        t = std::chrono::steady_clock::now();
        points1 = run_path_find(1, tile, tx, ty);
        least_cost.push_back(seconds_of(t));
        t = std::chrono::steady_clock::now();
        volatile int c = astar(grid, sx, sy, tx, ty);
        (void)c;
        reference.push_back(seconds_of(t));
    }
    g[0].grf[kCode] = nullptr;
    const double a = median(reference), m0 = median(best_first), m1 = median(least_cost);
    std::printf("pathfind: %s, tile %d, corner to corner (medians of %d rounds)\n", name, tile, n_rounds);
    std::printf("  textbook A*                   %8.3f ms  (route cost %d)\n", a * 1e3, reference_cost);
    std::printf("  path_find mode 0 (best-first) %8.3f ms  ratio %.2f  (%d points)\n", m0 * 1e3, m0 / a, points0);
    std::printf("  path_find mode 1 (least cost) %8.3f ms  ratio %.2f  (%d points)\n", m1 * 1e3, m1 / a, points1);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));
    const char* only = argc > 2 ? argv[2] : "";

    imem_max = 1 << 16;
    if (!mem_allocate(imem_max + 4096)) return 1;
    init_qormalloc();
    init_graphics_table();
    ignore_errors = 1;

    Grid grid;
    grid.cells.assign(kSide * kSide, 0);
    std::mt19937 rng(11);
    for (auto& c : grid.cells) c = rng() % 100 < 25 ? 1 : 0;
    const int sx = 1, sy = 1, tx = kSide - 2, ty = kSide - 2;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            grid.cells[static_cast<size_t>(sy + dy) * kSide + sx + dx] = 0;
            grid.cells[static_cast<size_t>(ty + dy) * kSide + tx + dx] = 0;
        }
    if (std::strcmp(only, "maze") != 0 && !measure("254 x 254 grid, 25 % blocked", grid, 4, sx, sy, tx, ty))
        return 1;

    // The maze: even rows are corridors; each odd row is a wall with one
    // gap, at its right end and its left end in turn, so the one route runs
    // along every corridor from (0, 0) to (253, 253).
    Grid maze;
    maze.cells.assign(kSide * kSide, 0);
    for (int y = 1; y < kSide; y += 2)
        for (int x = 0; x < kSide; ++x)
            maze.cells[static_cast<size_t>(y) * kSide + x] = x == ((y / 2) % 2 == 0 ? kSide - 1 : 0) ? 0 : 1;
    if (std::strcmp(only, "random") != 0 && !measure("254 x 254 serpentine maze", maze, 256, 0, 0, kSide - 1, kSide - 1))
        return 1;
    // The same maze turned on its side: corridors are columns, so the
    // straight-line tests run down columns of the map instead of along rows.
    Grid columns;
    columns.cells.assign(kSide * kSide, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            columns.cells[static_cast<size_t>(y) * kSide + x] = maze.cells[static_cast<size_t>(x) * kSide + y];
    if (std::strcmp(only, "random") != 0 &&
        !measure("254 x 254 serpentine maze of columns", columns, 256, 0, 0, kSide - 1, kSide - 1))
        return 1;
    return 0;
}
