// Collision detection: whether the running process's graphic touches the
// graphic of another process of a given type, pixel-exactly as both are
// drawn, or whether the mouse pointer lies on one of its pixels. The
// caller's graphic is drawn as a mask the size of its box; every candidate
// is then run through the rasterizer's own loops with a test operation that
// stops at the first candidate pixel over a mask pixel.
#pragma once

#include <cstdint>

extern int32_t colisiona;               // 1 once a test found an overlap
extern int32_t buffer_an, buffer_al;    // mask size

// A mask of more pixels than this is refused as out of memory (error 100).
constexpr int64_t kMaxMaskPixels = int64_t{1} << 26;

void bi_collision();
// Releases the kept mask (tests).
void collision_reset();
