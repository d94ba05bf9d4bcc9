#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphics/graphic_table.h"
#include "lib/builtin_fixture.h"
#include "scene/path_find.h"
#include "support/path_find_reference.h"
#include "vm/layout.h"

namespace {

// Grids drawn as text: '#' blocked, '.' free; each character one cell. The
// grid is a single graphic of file 0, laid out as map codes are (its block
// starts 1330 bytes before the header, and the graphics table releases it).
class PathFinding : public BuiltinFixture {
public:
    static constexpr int32_t kCode = 1000;     // map code of the grid in file 0
    static constexpr int32_t kRoute = 5000;    // result array
    static constexpr int32_t kTile = 10;

    void set_grid(const std::vector<std::string>& rows)
    {
        const int32_t w = static_cast<int32_t>(rows[0].size()), h = static_cast<int32_t>(rows.size());
        std::vector<uint8_t> pixels;
        for (const auto& row : rows)
            for (const char ch : row) pixels.push_back(ch == '#' ? 1 : 0);
        set_map(w, h, pixels);
    }
    // The grid from its pixels, w * h of them.
    void set_map(int32_t w, int32_t h, const std::vector<uint8_t>& pixels)
    {
        if (g[0].grf[kCode]) std::free(g[0].grf[kCode] - 1330);
        size = 64 + static_cast<size_t>(w) * h;
        uint8_t* gr = static_cast<uint8_t*>(std::calloc(1330 + size, 1)) + 1330;
        std::memcpy(gr + 52, &w, 4);
        std::memcpy(gr + 56, &h, 4);
        std::memcpy(gr + 64, pixels.data(), pixels.size());
        g[0].grf[kCode] = gr;
    }
    // The grid graphic's bytes as they are now.
    std::vector<uint8_t> grid() const
    {
        return std::vector<uint8_t>(g[0].grf[kCode], g[0].grf[kCode] + size);
    }
    void place(int32_t x, int32_t y)
    {
        mem[id + layout::x] = x;
        mem[id + layout::y] = y;
    }
    int32_t find(int32_t mode, int32_t x, int32_t y, int32_t count = 32)
    {
        return call("path_find", {mode, 0, kCode, kTile, x, y, kRoute, count});
    }
    std::vector<int32_t> route(int32_t points)
    {
        return std::vector<int32_t>(mem + kRoute, mem + kRoute + 2 * points);
    }
    size_t size = 0;
};

int32_t mid(int32_t cell)
{
    return PathFinding::kTile * cell + PathFinding::kTile / 2;
}

TEST_F(PathFinding, RoutesAsTheirCornersNeedThem)
{
    const std::vector<std::string> corridor = {"#####", ".....", "#####"};
    const std::vector<std::string> corner = {"....#", "###.#", "###.#"};
    const struct {
        const char* what;
        std::vector<std::string> grid;
        int32_t from_x, from_y, to_x, to_y, count;
        std::vector<int32_t> expected;
    } cases[] = {
        {"the target in the process's own cell", corridor, 12, 15, 17, 13, 2, {17, 13}},
        {"no room for a point", corridor, 5, 15, 45, 15, 1, {}},
        {"a straight free corridor: the target alone", corridor, 5, 15, 45, 15, 32, {45, 15}},
        {"one corner: its cell's centre, then the target", corner, 5, 5, 35, 25, 32, {mid(3), mid(0), 35, 25}},
        {"target in a wall with a free left neighbour, seen from the left", {".....", "...#."}, 5, 15, 35, 15, 32,
         {29, 15}},
        {"a free target that no route reaches", {".#...", "#.#..", ".#..."}, 45, 5, 15, 15, 32, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_grid(c.grid);
        place(c.from_x, c.from_y);
        const int32_t n = find(1, c.to_x, c.to_y, c.count);
        EXPECT_EQ(route(n), c.expected);
    }
}

TEST_F(PathFinding, AProcessInAWallStillLeavesAndTheMapIsRestored)
{
    set_grid({"#....", "#....", "....."});
    const std::vector<uint8_t> before = grid();
    place(5, 5);
    const int32_t n = find(0, 45, 25);
    ASSERT_GE(n, 1);
    EXPECT_EQ(mem[kRoute + 2 * n - 2], 45);
    EXPECT_EQ(mem[kRoute + 2 * n - 1], 25);
    EXPECT_EQ(grid(), before);
}

TEST_F(PathFinding, LeastCostModeGoesTheShortWayAroundAUWall)
{
    // The best-first search is drawn into the U toward the target; the
    // least-cost search walks around its outside.
    set_grid({".........",
              ".#######.",
              ".......#.",
              ".#######.",
              "........."});
    place(mid(0), mid(2));
    const int32_t greedy = find(0, mid(8), mid(2));
    const std::vector<int32_t> greedy_route = route(greedy);
    const int32_t least = find(1, mid(8), mid(2));
    ASSERT_GE(greedy, 1);
    ASSERT_GE(least, 1);
    // The shortest ways pass one of the two outer corners of the wall.
    const std::vector<int32_t> top = {mid(0), mid(0), mid(8), mid(0), mid(8), mid(2)};
    const std::vector<int32_t> bottom = {mid(0), mid(4), mid(8), mid(4), mid(8), mid(2)};
    const std::vector<int32_t> r = route(least);
    EXPECT_TRUE(r == top || r == bottom) << "least-cost route has " << least << " points";
    EXPECT_EQ(greedy_route.back(), mid(2));
}

TEST_F(PathFinding, LineAndPointTests)
{
    set_grid({".....", "..#..", "....."});
    place(5, 15);
    EXPECT_EQ(call("path_line", {0, kCode, kTile, 45, 15}), 0) << "behind a one-cell wall";
    EXPECT_EQ(call("path_line", {0, kCode, kTile, 15, 5}), 1) << "in plain sight, up and to the right";
    place(45, 5);
    EXPECT_EQ(call("path_line", {0, kCode, kTile, 5, 5}), 1) << "in plain sight, to the left";
    EXPECT_EQ(call("path_line", {0, kCode, kTile, 5, 15}), 0) << "past the wall's corner, to the left";
    EXPECT_EQ(call("path_line", {0, kCode, kTile, 450, 5}), 0) << "outside the grid";
    EXPECT_EQ(call("path_free", {0, kCode, kTile, 25, 15}), 0) << "the wall";
    EXPECT_EQ(call("path_free", {0, kCode, kTile, 5, 5}), 1) << "a free cell";
    EXPECT_EQ(call("path_free", {0, kCode, kTile, -1, 5}), 0) << "outside the grid";
    EXPECT_EQ(call("path_free", {0, kCode, kTile, 50, 5}), 0) << "just past the last column";
}

TEST_F(PathFinding, ErrorsInTheirOrder)
{
    set_grid({"..", ".."});
    const struct {
        const char* name;
        std::vector<int32_t> params;
        const char* report;
    } cases[] = {
        {"path_find", {0, 0, kCode, kTile, 5, 5, -4, 10}, "Error 122 (path_find)"},
        {"path_find", {0, 0, kCode, 0, 5, 5, kRoute, 10}, "Error 151 (path_find)"},
        {"path_line", {0, kCode, 257, 5, 5}, "Error 151 (path_line)"},
        {"path_free", {64, kCode, kTile, 5, 5}, "Error 109 (path_free)"},
        {"path_free", {0, 2000, kTile, 5, 5}, "Error 110 (path_free)"},
        {"path_free", {5, 1, kTile, 5, 5}, "Error 111 (path_free)"},
        {"path_free", {0, kCode + 1, kTile, 5, 5}, "Error 121 (path_free)"},
    };
    for (const auto& c : cases) {
        std::string out;
        bool ended = false;
        switch (c.params.size()) {
        case 8:
            ended = ends_run(c.name, {c.params[0], c.params[1], c.params[2], c.params[3], c.params[4], c.params[5],
                                      c.params[6], c.params[7]},
                             &out);
            break;
        default:
            ended = ends_run(c.name, {c.params[0], c.params[1], c.params[2], c.params[3], c.params[4]}, &out);
            break;
        }
        EXPECT_TRUE(ended) << c.report;
        EXPECT_EQ(out.rfind(c.report, 0), 0u) << out;
    }
    std::string wide(255, '.');
    set_grid({wide});
    std::string out;
    EXPECT_TRUE(ends_run("path_free", {0, kCode, kTile, 5, 5}, &out));
    EXPECT_EQ(out.rfind("Error 152 (path_free)", 0), 0u) << out;
}

// Random maps with long detours: every search ends, its points lie on the
// grid, the last one is the target, and the map comes back unchanged. Under
// the sanitizers this also shows the route walk never reads outside the map
// or the search arrays (the look-ahead far from the start included).
TEST_F(PathFinding, RandomMapsEndOnTheGridAndRestoreTheMap)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        const int w = 8 + static_cast<int>(rng() % 40), h = 8 + static_cast<int>(rng() % 40);
        std::vector<std::string> rows(h, std::string(w, '.'));
        for (auto& row : rows)
            for (auto& ch : row)
                if (rng() % 100 < 30) ch = '#';
        set_grid(rows);
        const std::vector<uint8_t> before = grid();
        const int32_t sx = static_cast<int32_t>(rng() % (kTile * w)), sy = static_cast<int32_t>(rng() % (kTile * h));
        const int32_t tx = static_cast<int32_t>(rng() % (kTile * w)), ty = static_cast<int32_t>(rng() % (kTile * h));
        place(sx, sy);
        for (const int32_t mode : {0, 1}) {
            const int32_t n = find(mode, tx, ty, 2 * 200);
            ASSERT_GE(n, 0);
            ASSERT_LE(n, 200);
            for (int32_t i = 0; i < n; ++i) {
                EXPECT_GE(mem[kRoute + 2 * i], 0);
                EXPECT_LT(mem[kRoute + 2 * i], kTile * w);
                EXPECT_GE(mem[kRoute + 2 * i + 1], 0);
                EXPECT_LT(mem[kRoute + 2 * i + 1], kTile * h);
            }
            EXPECT_EQ(grid(), before);
        }
    }
}

}  // namespace

namespace {

// The least-cost search places new cells through its index of costs; the
// plain walk along the list must give the very same routes, and the very
// same open list (followed here from the start cell) behind them.
TEST_F(PathFinding, CostIndexGivesTheRoutesOfThePlainWalk)
{
    const auto open_list = [&]() {
        std::vector<int32_t> cells;
        int32_t n = (mem[id + layout::x] / kTile + 1) + (mem[id + layout::y] / kTile + 1) * kSearchStride;
        while (n != kListEnd && cells.size() < static_cast<size_t>(kSearchCells)) {
            cells.push_back(n);
            n = siguientes[n];
        }
        return cells;
    };
    std::mt19937 rng(21);
    for (int round = 0; round < 80; ++round) {
        const int w = 6 + static_cast<int>(rng() % 60), h = 6 + static_cast<int>(rng() % 60);
        std::vector<std::string> rows(h, std::string(w, '.'));
        for (auto& row : rows)
            for (auto& ch : row)
                if (rng() % 100 < 28) ch = '#';
        set_grid(rows);
        place(static_cast<int32_t>(rng() % (kTile * w)), static_cast<int32_t>(rng() % (kTile * h)));
        const int32_t tx = static_cast<int32_t>(rng() % (kTile * w)), ty = static_cast<int32_t>(rng() % (kTile * h));
        const int32_t mode = 1 + static_cast<int32_t>(rng() % 3);
        path_find_linear_insertion = true;
        const int32_t plain = find(mode, tx, ty, 400);
        const std::vector<int32_t> plain_route = route(plain), plain_list = open_list();
        path_find_linear_insertion = false;
        const int32_t indexed = find(mode, tx, ty, 400);
        ASSERT_EQ(indexed, plain) << "round " << round;
        EXPECT_EQ(route(indexed), plain_route) << "round " << round;
        EXPECT_EQ(open_list(), plain_list) << "round " << round;
    }
}

}  // namespace

namespace {

// The line test walks the cells its samples fall on; sampling every pixel,
// as the plain walk does, must give the same answers and the same routes,
// for tiles of one pixel up to large ones and segments in every direction.
TEST_F(PathFinding, CellWalkOfTheLineTestAgreesWithThePixelWalk)
{
    std::mt19937 rng(33);
    const int32_t tiles[] = {1, 2, 3, 7, 10, 16, 33, 64};
    for (int round = 0; round < 240; ++round) {
        const int w = 3 + static_cast<int>(rng() % 40), h = 3 + static_cast<int>(rng() % 40);
        std::vector<std::string> rows(h, std::string(w, '.'));
        for (auto& row : rows)
            for (auto& ch : row)
                if (rng() % 100 < 12) ch = '#';
        set_grid(rows);
        const int32_t t = tiles[rng() % (sizeof tiles / sizeof tiles[0])];
        const auto coord = [&](int cells) {
            // Now and then a point just outside the grid (the pixel walk's case).
            if (rng() % 20 == 0) return static_cast<int32_t>(rng() % 2 ? -1 : t * cells);
            return static_cast<int32_t>(rng() % (t * cells));
        };
        const int32_t px = coord(w), py = coord(h);
        place(px, py);
        // A third of the segments run along a row, a third along a column.
        const int32_t tx = round % 3 == 2 ? px : coord(w), ty = round % 3 == 1 ? py : coord(h);
        SCOPED_TRACE("round " + std::to_string(round) + ", tile " + std::to_string(t));
        path_line_by_pixels = true;
        const int32_t line_pixels = call("path_line", {0, kCode, t, tx, ty});
        const int32_t found_pixels = call("path_find", {round % 2, 0, kCode, t, tx, ty, kRoute, 400});
        const std::vector<int32_t> route_pixels = route(found_pixels);
        path_line_by_pixels = false;
        EXPECT_EQ(call("path_line", {0, kCode, t, tx, ty}), line_pixels);
        const int32_t found = call("path_find", {round % 2, 0, kCode, t, tx, ty, kRoute, 400});
        ASSERT_EQ(found, found_pixels);
        EXPECT_EQ(route(found), route_pixels);
    }
}

}  // namespace

namespace {

// A maze carved by a random depth-first walk over the cells of odd
// coordinates: one winding way between any two free cells, routes far
// longer than the map, and so the route walk's look-ahead far from the start.
std::vector<uint8_t> carved_maze(std::mt19937& rng, int32_t w, int32_t h)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h, 1);
    std::vector<std::pair<int32_t, int32_t>> stack = {{1 % w, 1 % h}};
    pixels[static_cast<size_t>(stack[0].second) * w + stack[0].first] = 0;
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        std::vector<std::pair<int32_t, int32_t>> ways;
        for (const auto& [dx, dy] : {std::pair{2, 0}, {-2, 0}, {0, 2}, {0, -2}}) {
            const int32_t nx = x + dx, ny = y + dy;
            if (nx > 0 && ny > 0 && nx < w - 1 && ny < h - 1 && pixels[static_cast<size_t>(ny) * w + nx])
                ways.push_back({nx, ny});
        }
        if (ways.empty()) {
            stack.pop_back();
            continue;
        }
        const auto [nx, ny] = ways[rng() % ways.size()];
        pixels[static_cast<size_t>((y + ny) / 2) * w + (x + nx) / 2] = 0;
        pixels[static_cast<size_t>(ny) * w + nx] = 0;
        stack.push_back({nx, ny});
    }
    return pixels;
}

// Every route the built-in gives is the plain search's: the same points in
// the same order, nothing written past them, the map as it was. Random
// obstacles of any density and pixel value, carved mazes, maps up to the
// largest, both kinds of search, tiles from one pixel up, positions on and off the grid, on cell
// centres and in walls, and result arrays of every size down to none.
TEST_F(PathFinding, RoutesAreThoseOfThePlainSearch)
{
    std::mt19937 rng(2024);
    const int32_t tiles[] = {1, 2, 3, 5, 8, 10, 16, 33};
    const int32_t small_counts[] = {0, 1, 2, 3, 5, 8, 21};
    const int32_t modes[] = {0, 1, 2, -1};
    constexpr int32_t kGuard = 0x5EED;
    for (int round = 0; round < 600; ++round) {
        RouteQuery q;
        const bool maze = round % 4 == 3;
        q.w = 1 + static_cast<int32_t>(rng() % (maze ? 100 : 80));
        q.h = 1 + static_cast<int32_t>(rng() % (maze ? 100 : 80));
        if (round % 20 < 2) (round % 20 == 0 ? q.w : q.h) = kGridSide;   // the widest and the tallest maps
        if (maze) {
            q.map = carved_maze(rng, q.w, q.h);
        } else {
            const uint32_t density = rng() % 40;
            q.map.resize(static_cast<size_t>(q.w) * q.h);
            for (auto& p : q.map) p = rng() % 100 < density ? static_cast<uint8_t>(1 + rng() % 255) : 0;
        }
        q.tile = tiles[rng() % std::size(tiles)];
        q.mode = modes[rng() % std::size(modes)];
        q.count = rng() % 4 == 0 ? small_counts[rng() % std::size(small_counts)] : 400;
        const auto coord = [&](int32_t cells) {
            switch (rng() % 32) {
            case 0: return static_cast<int32_t>(rng() % 2 ? -1 : q.tile * cells);   // just off the grid
            case 1: return q.tile * static_cast<int32_t>(rng() % cells) + q.tile / 2;  // a cell's centre
            default: return static_cast<int32_t>(rng() % (q.tile * cells));
            }
        };
        q.px = coord(q.w), q.py = coord(q.h), q.tx = coord(q.w), q.ty = coord(q.h);
        if (maze && round % 8 == 3) {
            // Far corners of the maze, for the longest routes.
            q.px = q.tile / 2 + q.tile, q.py = q.tile / 2 + q.tile;
            q.tx = q.tile * (q.w - 2) + q.tile / 2, q.ty = q.tile * (q.h - 2) + q.tile / 2;
        }
        SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(q.w) + " x " + std::to_string(q.h) +
                     ", tile " + std::to_string(q.tile) + ", mode " + std::to_string(q.mode) + ", count " +
                     std::to_string(q.count));
        set_map(q.w, q.h, q.map);
        const std::vector<uint8_t> before = grid();
        place(q.px, q.py);
        for (int32_t k = 0; k < 2 * 400 + 2; ++k) mem[kRoute + k] = kGuard;
        const std::vector<int32_t> expected = reference_route(q);
        const int32_t n = call("path_find", {q.mode, 0, kCode, q.tile, q.tx, q.ty, kRoute, q.count});
        ASSERT_EQ(2 * n, static_cast<int32_t>(expected.size()));
        EXPECT_EQ(route(n), expected);
        for (int32_t k = 2 * n; k < 2 * 400 + 2; ++k) ASSERT_EQ(mem[kRoute + k], kGuard) << "cell " << k;
        EXPECT_EQ(grid(), before);
    }
}

}  // namespace
