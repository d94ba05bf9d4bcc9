// The memory image: one flat array of 32-bit cells holding the program's code
// and globals, the process blocks, the temporary strings, the argument area
// and the file-name area, plus the evaluation stack shared by all processes.
//
// The image lives at the start of one large address range reserved at start
// (nothing committed beyond what is used). Extra blocks handed out to the game
// are committed inside the same range after the image, so a block's cell index
// is its true distance from `mem` and `mem[index]` works for the interpreter,
// the built-ins and plug-ins alike.
//
// Every cell index that comes from the game passes through `cell()` (or one
// of the range helpers): a single unsigned compare on the fast path; the slow
// path accepts indexes inside a live extra block; anything else ends the run
// with a clear error instead of a wild read or write.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/layout.h"

extern int32_t* mem;        // the image; cell 0 is the first header cell
extern uint8_t* memb;       // the same bytes: byte k of cell c is memb[4 * c + k]
extern uint16_t* memw;      // the same bytes in 16-bit halves: memw[2 * c + k]
extern int32_t imem_max;    // size of the image proper in cells
extern uint32_t mem_cells;  // cells reachable in the image: imem_max + 1290 + the file-name area
extern int32_t filenames;   // byte address of the file-name area
extern int32_t nullstring[layout::temp_string_count];   // cell indexes of the temporary strings
extern int32_t nstring;     // next temporary string, 0..3

extern int32_t pila[layout::stack_cells];   // evaluation stack
extern int32_t sp;          // index of the top element; push = increment, then store

// Reserves the address range and commits `cells` zero-filled cells for the
// image. Returns false when the memory cannot be had.
bool mem_allocate(int32_t cells);
// Releases everything (tests).
void mem_release();

// Extra blocks, committed after the image. `mem_block_commit` returns the
// cell index of a zero-filled block of `cells` cells, or 0 when no room;
// `mem_block_release` frees the block starting at `index` (false when there
// is none). Released pages are made inaccessible, so a stale index is caught
// by the accessor, not by the hardware.
int32_t mem_block_commit(int32_t cells);
bool mem_block_release(int32_t index);
// The live block containing cell `index`: its first cell and cell count, or
// false.
bool mem_block_find(int64_t index, int32_t* first, int32_t* count);

// Reports an index outside the image and every block, and ends the run.
[[noreturn]] void cell_out_of_range(int64_t index);

// Slow path of `cell`: the index lies in an extra block, or the run ends.
int32_t& cell_slow(int64_t index);

inline int32_t& cell(int32_t index)
{
    if (static_cast<uint32_t>(index) >= mem_cells) [[unlikely]]
        return cell_slow(index);
    return mem[index];
}

// Are cells index .. index + count - 1 all reachable (image or one block)?
bool cell_range_ok(int64_t index, int64_t count);
// Is byte address `address` reachable, with `count` bytes after it?
bool byte_range_ok(int64_t address, int64_t count);

// Checked byte and 16-bit element access by byte / half address.
uint8_t& byte_at(int64_t address);
uint16_t& half_at(int64_t address);

// Bytes that can be read or written from byte address `address` to the end
// of the region (image or block) that holds it; 0 when the address is not
// reachable.
int64_t bytes_available(int64_t address);
