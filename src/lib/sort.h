// The built-in `sort`: sorts a table of records in the memory image by one
// of their cells, or shuffles it. The table, the key and every string a key
// names are checked against memory before anything moves; a table that does
// not lie inside memory ends the run with an error naming the problem.
//
// The sort works in place (no allocation) with an introspective quicksort
// whose index bounds hold whatever the comparison answers: keys more than
// 2^31 apart compare by their wrapping 32-bit difference, which is not a
// consistent order, and that must only give some order, never a wild access.
// It is not stable: records with equal keys may come out in any order.
#pragma once

#include <cstdint>

extern int32_t offset_clave;      // key offset of the last sort, in cells
extern uint8_t xlat_rnd[256];     // random bytes of the last shuffle

// Quicksort levels allowed before a range is finished by heapsort; below 0
// (the default) twice the base-2 logarithm of the count. Only tests change
// it, to reach the heapsort.
extern int32_t sort_depth_limit;

// Key types.
constexpr int32_t sort_key_int = 0;        // the key cell, a signed 32-bit number
constexpr int32_t sort_key_text = 1;       // a string stored in the record from the key cell on
constexpr int32_t sort_key_string = 2;     // the key cell holds a string value

// Sorts (order 0 ascending, 1 descending; any other order, compared as
// unsigned, shuffles) `count` records of `record_cells` cells starting at
// cell `table`. The caller has checked the table (see `sort_table_problem`).
void sort_records(int32_t table, int32_t record_cells, int32_t count, int32_t key, int32_t key_type,
                  int32_t order);

// Why the table cannot be sorted, or null when it can: the range, the
// record size, the count, the key offset and, for string-value keys, every
// string they name must be inside memory.
const char* sort_table_problem(int32_t table, int32_t record_cells, int32_t count, int32_t key,
                               int32_t key_type, bool shuffle);

// Built-in 112: sort(table, record size, count, key offset, key type, order).
void bi_sort();
