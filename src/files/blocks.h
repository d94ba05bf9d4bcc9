// Extra memory blocks for the game (`malloc`, `free`) and the memory-range
// test every built-in that moves data between files and memory applies.
//
// A block of n cells is committed inside the memory image's reserved range,
// after the image, so its cell indexes address it through `mem` like any
// cell. Its first index f is odd; cells f .. f + n are reachable (one cell
// more than asked, so a range that ends on cell f + n stays inside).
#pragma once

#include <cstdint>

constexpr int qormalloc_count = 256;

struct MallocEntry {
    int32_t storage;   // cell index of the committed block; 0 = entry free
    int32_t first;     // first cell index given to the game (odd)
    int32_t end;       // first + length in cells
};
extern MallocEntry qormalloc[qormalloc_count];

// Clears the table (start-up); blocks still committed are released.
void init_qormalloc();

// Is cell c in the program memory (1 .. imem_max) or in a block (first ..
// end)? Cell 0 never is.
bool mem_cell_ok(int64_t c);
// A range of `bytes` bytes from cell a: its first cell a and the cell a +
// bytes / 4 both pass mem_cell_ok, in the same region, so every byte of the
// range lies in it. A negative length never passes.
bool mem_range_ok(int64_t a, int64_t bytes);
// The largest length in bytes that mem_range_ok accepts from cell a; -1
// when a itself fails.
int64_t mem_range_room(int64_t a);
// The cell index when it passes mem_cell_ok, else 0 (path finding).
int32_t capar(int32_t c);

// Built-ins 156, 157.
void bi_malloc();
void bi_free();
