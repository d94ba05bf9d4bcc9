#include "files/blocks.h"

#include "vm/budget.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/memory.h"

MallocEntry qormalloc[qormalloc_count] = {};

namespace {

// Blocks above this many cells are refused as out of memory.
constexpr int32_t max_block_cells = 1 << 28;

// 0 = program memory, k + 1 = block k, -1 = nowhere.
int region_of(int64_t c)
{
    if (c >= 1 && c <= imem_max) return 0;
    for (int k = 0; k < qormalloc_count; ++k)
        if (qormalloc[k].storage != 0 && c >= qormalloc[k].first && c <= qormalloc[k].end) return k + 1;
    return -1;
}

}  // namespace

void init_qormalloc()
{
    for (MallocEntry& m : qormalloc) {
        if (m.storage != 0) mem_block_release(m.storage);
        budget_remove(&m);
        m = MallocEntry{};
    }
}

bool mem_cell_ok(int64_t c)
{
    return region_of(c) >= 0;
}

bool mem_range_ok(int64_t a, int64_t bytes)
{
    if (bytes < 0) return false;
    const int r = region_of(a);
    return r >= 0 && region_of(a + bytes / 4) == r;
}

int64_t mem_range_room(int64_t a)
{
    const int r = region_of(a);
    if (r < 0) return -1;
    const int64_t last = r == 0 ? imem_max : qormalloc[r - 1].end;
    return (last - a) * 4 + 3;
}

int32_t capar(int32_t c)
{
    return mem_cell_ok(c) ? c : 0;
}

// malloc(n): first cell of a new zeroed block of n cells; 0 on error.
void bi_malloc()
{
    const int32_t n = builtin_params(1)[0];
    int slot = 0;
    while (slot < qormalloc_count && qormalloc[slot].storage != 0) ++slot;
    if (slot == qormalloc_count) {
        e(179);
        return builtin_result(1, 0);
    }
    if (n <= 0) {
        e(181);
        return builtin_result(1, 0);
    }
    const uint64_t bytes = 4 * (static_cast<uint64_t>(n) + 2);
    const int32_t storage = n <= max_block_cells && budget_fits(bytes) ? mem_block_commit(n + 2) : 0;
    if (storage == 0) {
        e(100);
        return builtin_result(1, 0);
    }
    const int32_t f = storage | 1;   // odd; n + 2 cells leave f .. f + n inside
    qormalloc[slot] = MallocEntry{storage, f, f + n};
    budget_add(&qormalloc[slot], bytes);
    builtin_result(1, f);
}

// free(f): 1, or error 180 when no block starts at f.
void bi_free()
{
    const int32_t f = builtin_params(1)[0];
    for (MallocEntry& m : qormalloc) {
        if (m.storage != 0 && f != 0 && m.first == f) {
            mem_block_release(m.storage);
            budget_remove(&m);
            m = MallocEntry{};
            return builtin_result(1, 1);
        }
    }
    e(180);
    builtin_result(1, 0);
}
