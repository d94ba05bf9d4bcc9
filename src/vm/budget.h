// One budget for the memory a game holds: graphics, fonts, sounds as
// converted, songs, `malloc` blocks and the screen buffers. By default
// 2 GiB; QORA_MEMORY_LIMIT sets it (bytes, or a number with K, M or G,
// also written KiB, MiB, GiB: units of 1024). Each holder asks
// `budget_fits` before it allocates, records what it keeps with
// `budget_add` and forgets it with `budget_remove` when it lets go. A load
// that would pass the budget fails as the built-in fails when memory runs
// out, after one line on standard error naming the budget.
#pragma once

#include <cstdint>

// True when `bytes` more fit the budget. Otherwise one line on standard
// error ("qora: NAME: N more bytes would pass the memory budget of ...",
// NAME `what`, or the running built-in when it is null) and false.
bool budget_fits(uint64_t bytes, const char* what = nullptr);
// Records the block `p` of `bytes` bytes as held (a block already recorded
// is recorded again with its new size).
void budget_add(const void* p, uint64_t bytes);
// Forgets the block `p`; a block never recorded (or null) changes nothing.
void budget_remove(const void* p);
// The bytes recorded as held, and the budget.
uint64_t budget_used();
uint64_t budget_limit();

// Parses a QORA_MEMORY_LIMIT value into *bytes; false when it is not one.
bool parse_memory_limit(const char* text, uint64_t* bytes);

// Forgets every block and reads QORA_MEMORY_LIMIT again (start-up, tests).
void budget_reset();
