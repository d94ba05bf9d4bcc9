// Path finding over a grid graphic: every pixel of the graphic is one square
// cell of `tile` x `tile` game pixels, free when its value is 0. `path_find`
// searches a route from the running process's position to a point (mode 0
// best-first by an estimate, any other mode least cost with orthogonal steps
// of 10 and diagonal steps of 14, never cutting a corner) and pulls it tight
// by straight-line tests, so that only the corners really needed become
// waypoints; `path_line` tests a straight segment, `path_free` one point.
#pragma once

#include <cstdint>

constexpr int kGridSide = 254;                     // largest map side
constexpr int kGridCells = kGridSide * kGridSide;
constexpr uint16_t kListEnd = 0xFFFF;

// Search arrays, indexed by cell number (cx + 1) + (cy + 1) * 256: the map
// with a ring of cells around it, so that every cell of the map has eight
// neighbours in the arrays. Allocated by the first search and kept for the
// run (`find_status` 1 once they exist). Costs are kept in 32 bits: a long
// winding route costs more than 65535, and a wrapped cost would put cells
// out of order. Which cells the search reached it keeps apart, so the costs
// of cells it did not reach are left from earlier searches.
constexpr int kSearchStride = 256;
constexpr int kSearchCells = kSearchStride * kSearchStride;
extern uint32_t* distancias;   // cost from the start of the cells reached; the start cell 1
extern uint16_t* distancias2;  // estimated distance to the target (mode 0)
extern uint16_t* siguientes;   // the open list, linked by cell number; kListEnd ends it
extern int32_t find_status;
extern int32_t choque_linea;   // the last line test met a blocked cell

// Tests only: the least-cost search walks its open list to place a new
// cell instead of using its index of costs (the same order, slower).
extern bool path_find_linear_insertion;
// Tests only: the line test samples every pixel of the segment instead of
// walking the cells those samples fall on (the same result, slower).
extern bool path_line_by_pixels;

// Allocates the search arrays; on failure none stays allocated.
bool init_find();
// Releases the search arrays and forgets the state (tests).
void ia_reset();

void bi_path_find();
void bi_path_line();
void bi_path_free();
