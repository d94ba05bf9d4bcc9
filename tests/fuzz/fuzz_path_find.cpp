// Fuzz target: path finding on a grid taken from the input. The first bytes
// choose the grid's size (1..64 cells a side), the tile, the mode, the
// process's position, the target and the room of the result array; the rest
// are the cells (a byte's low bit: blocked). Every search must end, write
// only inside its result array, give a count that fits the room, put every
// point on the grid, leave the map as it was and give exactly the route of
// the plain search written from the rules. path_line and path_free run on
// the same grid.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/blocks.h"
#include "fuzz_support.h"
#include "graphics/graphic_table.h"
#include "scene/path_find.h"
#include "../support/path_find_reference.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/interpreter.h"
#include "vm/layout.h"
#include "vm/memory.h"

namespace {

constexpr int32_t kProcess = 1001;    // the running process's block
constexpr int32_t kRoute = 4001;      // result array
constexpr int32_t kGuard = 7777777;   // fills the cells around the array
constexpr int32_t kCode = 1000;

void prepare()
{
    static bool done = false;
    if (done) return;
    done = true;
    fuzz_init();
    fuzz_image(1 << 16);
    init_qormalloc();
    init_graphics_table();
    ignore_errors = 1;
}

uint8_t byte(const uint8_t* data, size_t size, size_t k)
{
    return k < size ? data[k] : 0;
}

int32_t params[8];
int32_t call_result;

void run(void* which)
{
    sp = 0;
    const int n = which == reinterpret_cast<void*>(bi_path_find) ? 8 : 5;
    const int32_t* p = n == 8 ? params : params + 1;
    for (int k = 0; k < n; ++k) pila[++sp] = p[k];
    reinterpret_cast<void (*)()>(which)();
    call_result = pila[1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    prepare();
    const int32_t w = 1 + byte(data, size, 0) % 64, h = 1 + byte(data, size, 1) % 64;
    const int32_t tile = 1 + byte(data, size, 2) % 16;
    const int32_t mode = byte(data, size, 3) & 1;
    const int32_t count = byte(data, size, 4) % 40;
    const int32_t span_x = w * tile + 4, span_y = h * tile + 4;
    const int32_t px = byte(data, size, 5) % span_x - 2, py = byte(data, size, 6) % span_y - 2;
    const int32_t tx = byte(data, size, 7) % span_x - 2, ty = byte(data, size, 8) % span_y - 2;

    std::vector<uint8_t> block(1330 + 64 + static_cast<size_t>(w) * h, 0);
    uint8_t* gr = block.data() + 1330;
    std::memcpy(gr + 52, &w, 4);
    std::memcpy(gr + 56, &h, 4);
    for (int32_t k = 0; k < w * h; ++k) gr[64 + k] = byte(data, size, 9 + static_cast<size_t>(k)) & 1;
    const std::vector<uint8_t> before(block);
    g[0].grf[kCode] = gr;

    id = kProcess;
    mem[kProcess + layout::x] = px;
    mem[kProcess + layout::y] = py;
    for (int32_t k = -8; k < 48; ++k) mem[kRoute + k] = kGuard;

    params[0] = mode;
    params[1] = 0;
    params[2] = kCode;
    params[3] = tile;
    params[4] = tx;
    params[5] = ty;
    params[6] = kRoute;
    params[7] = count;
    call_result = 0;
    fuzz_guarded(run, reinterpret_cast<void*>(bi_path_find));
    const int32_t points = call_result;
    if (points < 0 || 2 * points > count) std::abort();
    if (points > 0) fuzz_reached();
    for (int32_t k = -8; k < 0; ++k)
        if (mem[kRoute + k] != kGuard) std::abort();
    for (int32_t k = 2 * points; k < 48; ++k)
        if (k >= count && mem[kRoute + k] != kGuard) std::abort();
    for (int32_t k = 0; k < points; ++k) {
        const int32_t x = mem[kRoute + 2 * k], y = mem[kRoute + 2 * k + 1];
        if (x < 0 || y < 0 || x >= w * tile || y >= h * tile) std::abort();
    }
    if (block != before) std::abort();
    RouteQuery q;
    q.w = w, q.h = h, q.tile = tile, q.mode = mode, q.px = px, q.py = py, q.tx = tx, q.ty = ty, q.count = count;
    q.map.assign(gr + 64, gr + 64 + static_cast<size_t>(w) * h);
    if (std::vector<int32_t>(mem + kRoute, mem + kRoute + 2 * points) != reference_route(q)) std::abort();

    // The line and point tests take file, graphic, tile, x, y.
    params[1] = 0;
    params[2] = kCode;
    params[3] = tile;
    params[4] = tx;
    params[5] = ty;
    fuzz_guarded(run, reinterpret_cast<void*>(bi_path_line));
    if (call_result != 0 && call_result != 1) std::abort();
    fuzz_guarded(run, reinterpret_cast<void*>(bi_path_free));
    if (call_result != 0 && call_result != 1) std::abort();
    g[0].grf[kCode] = nullptr;
    return 0;
}
