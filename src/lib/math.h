// Mathematics and random numbers: the integer mathematical built-ins (angles
// in thousandths of a degree, sines, cosines and tangents times 1000) and the
// run-time's pseudo-random generator behind `rand` and `rand_seed`, which
// plug-ins also receive (as "qor_rand") and the shuffle of `sort` uses.
#pragma once

#include <cstdint>

// Generator state: 128 bytes; seed[127] is the position (0..127 after
// seeding, 0..126 once the generator has stepped).
constexpr int seed_len = 128;
extern uint8_t seed[seed_len];

// One generator step: the next byte.
uint8_t rnd();
// Seeds the generator from a: 32 little-endian copies of it, the top bit of
// the position cleared, then 2048 steps discarded.
void init_rnd(int32_t a);
// A pseudo-random integer from the smaller to the larger bound, both
// included (four generator steps). Plug-ins receive this very function.
int qor_rand(int lower, int upper);

// The arithmetic of the built-ins.
int32_t math_sqrt(int32_t x);                     // sqrt of |x|, truncated; the most negative value gives 0
int32_t math_pow(int32_t base, int32_t n);        // 32-bit wrapping power; negative n gives 0
int32_t math_sin(int32_t angle);                  // sine * 1000
int32_t math_cos(int32_t angle);                  // cosine * 1000
int32_t math_tan(int32_t angle);                  // tangent * 1000, saturating
int32_t math_atan(int32_t v);                     // angle of the tangent v / 1000
int32_t math_atan2(int32_t y, int32_t x);         // angle of the point (x, y), -180000..180000
// Angle of the sine (cosine) v / 1000; false when v is outside -1000..1000.
bool math_asin(int32_t v, int32_t* angle);
bool math_acos(int32_t v, int32_t* angle);

// Built-ins 21, 60, 61, 62, 141..147.
void bi_rand();
void bi_rand_seed();
void bi_sqrt();
void bi_pow();
void bi_sin();
void bi_cos();
void bi_tan();
void bi_asin();
void bi_acos();
void bi_atan();
void bi_atan2();
