// Angles, distances and movement: the run-time's angle unit, the built-ins
// that measure angles and distances between points and processes and move a
// process along an angle, and the fixed-point sine and cosine tables of the
// mode-7 renderer.
//
// Angles are in thousandths of a degree (a full turn is 360000) and grow
// counter-clockwise as seen on the screen: x grows to the right, y downward,
// so 90000 points up, toward smaller y.
#pragma once

#include <cstdint>

// Thousandths of a degree in a radian (180000 / pi, as the language has it).
constexpr double angle_per_radian = 57295.77951;

// Sine and cosine of i * 360 / 4096 degrees for i = 0..4096, fixed point
// with 24 fractional bits (1.0 = 16777216). Entry 4096 repeats entry 0.
constexpr int sin_table_len = 4097;
extern int32_t seno[sin_table_len];
extern int32_t coseno[sin_table_len];

// Fills `seno` and `coseno` (start-up).
void init_sin_cos();

// A double truncated toward zero to a 32-bit integer; values beyond the
// range give its ends and NaN gives 0, so no conversion is ever undefined.
int32_t trunc_int32(double v);

// Components of `distance` along `angle`: x to the right, y downward on the
// screen (so an angle that points up gives a negative y). Single precision,
// each truncated toward zero.
int32_t get_distx(int32_t angle, int32_t distance);
int32_t get_disty(int32_t angle, int32_t distance);

// Angle from point 0 to point 1, -180000 (exclusive) to 180000; 0 for equal
// points.
int32_t angle_between(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Distance between two points. Differences whose axes add up to more than
// 45999 are halved (with the factor doubled) until they fit, so far points
// lose the low bits; results beyond the 32-bit range give 2147483647.
int32_t distance_between(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// `angle` turned toward `target` by at most |increment|; brought within a
// half turn of the target first, never normalised afterwards.
int32_t near_angle_value(int32_t angle, int32_t target, int32_t increment);

// Built-ins 10, 11, 12, 13, 49, 50, 56, 65, 82. (`abs`, 57, is the
// dispatcher's.)
void bi_get_distx();
void bi_get_disty();
void bi_get_angle();
void bi_get_dist();
void bi_fget_dist();
void bi_fget_angle();
void bi_advance();
void bi_near_angle();
void bi_x_advance();
