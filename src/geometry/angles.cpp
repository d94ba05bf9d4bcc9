#include "geometry/angles.h"

#include <cmath>
#include <cstdlib>

#include "vm/arithmetic.h"
#include "vm/builtin_args.h"
#include "vm/interpreter.h"
#include "vm/memory.h"
#include "vm/processes.h"

int32_t seno[sin_table_len] = {};
int32_t coseno[sin_table_len] = {};

namespace {

constexpr int32_t half_turn = 180000;
constexpr int32_t full_turn = 360000;
constexpr int32_t quarter_steps = 1024;   // table entries in a quarter turn
constexpr int32_t fixed_one = 16777216;   // 1.0 in the tables' 24-bit fixed point

// The angle in radians as the language forms it: the angle in single
// precision, divided in double precision, narrowed to single precision.
float radians(int32_t angle)
{
    return static_cast<float>(static_cast<double>(static_cast<float>(angle)) / angle_per_radian);
}

// Truncation of a single-precision product; out-of-range values saturate.
int32_t trunc_float(float v)
{
    return trunc_int32(static_cast<double>(v));
}

// A live process: an odd id inside the process area naming its own block,
// with a status other than free.
bool live_process(int32_t p)
{
    return (p & 1) && p >= id_start && p <= id_end && cell_range_ok(p, layout::reserved_locals)
           && mem[p + layout::self_id] == p && mem[p + layout::status] != layout::status_free;
}

// Own position and that of process p (x0, y0, x1, y1); false, with nothing
// read, when p does not name a live process.
bool own_and_other(int32_t p, int32_t (&q)[4])
{
    if (!live_process(p)) return false;
    q[0] = cell(id + layout::x);
    q[1] = cell(id + layout::y);
    q[2] = mem[p + layout::x];
    q[3] = mem[p + layout::y];
    return true;
}

void move_own(int32_t angle, int32_t distance)
{
    if (cell(id + layout::coord_type) == 3) return;   // a plane kind this run-time does not move
    cell(id + layout::x) = add32(cell(id + layout::x), get_distx(angle, distance));
    cell(id + layout::y) = add32(cell(id + layout::y), get_disty(angle, distance));
}

}  // namespace

int32_t trunc_int32(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void init_sin_cos()
{
    for (int32_t i = 0; i < quarter_steps; ++i) {
        // A quarter turn in 1024 steps, with pi taken as 1131/360.
        const float r = static_cast<float>(i) * 1131.0f / 737280.0f;
        const int32_t v = static_cast<int32_t>(std::sin(static_cast<double>(r)) * 256 * 65536);
        seno[i] = v;
        seno[2048 - i] = v;
        seno[2048 + i] = -v;
        seno[4096 - i] = -v;
        coseno[1024 - i] = v;
        coseno[1024 + i] = -v;
        coseno[3072 - i] = -v;
        coseno[3072 + i] = v;
    }
    seno[0] = seno[2048] = seno[4096] = 0;
    seno[1024] = fixed_one;
    seno[3072] = -fixed_one;
    coseno[0] = coseno[4096] = fixed_one;
    coseno[1024] = coseno[3072] = 0;
    coseno[2048] = -fixed_one;
}

int32_t get_distx(int32_t angle, int32_t distance)
{
    return trunc_float(std::cos(radians(angle)) * static_cast<float>(distance));
}

int32_t get_disty(int32_t angle, int32_t distance)
{
    const int32_t down = trunc_float(std::sin(radians(angle)) * static_cast<float>(distance));
    return sub32(0, down);
}

int32_t angle_between(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const int32_t dx = sub32(x1, x0);
    const int32_t dy = sub32(y0, y1);   // the screen's y is reversed: up is positive
    if (dx == 0 && dy == 0) return 0;
    const float a = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
    return trunc_int32(static_cast<double>(a) * angle_per_radian);
}

int32_t distance_between(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    int64_t dx = sub32(x1, x0);
    int64_t dy = sub32(y1, y0);
    int64_t factor = 1;
    while (std::llabs(dx) + std::llabs(dy) > 45999) {   // keeps dx*dx + dy*dy in 32 bits
        dx /= 2;
        dy /= 2;
        factor *= 2;
    }
    const int32_t sum = static_cast<int32_t>(dx * dx + dy * dy);
    return trunc_int32(std::sqrt(static_cast<double>(sum)) * static_cast<double>(factor));
}

int32_t near_angle_value(int32_t angle, int32_t target, int32_t increment)
{
    const int64_t step = std::llabs(static_cast<int64_t>(increment));
    int64_t a = angle;
    const int64_t low = static_cast<int64_t>(target) - half_turn;
    const int64_t high = static_cast<int64_t>(target) + half_turn;
    // Whole turns at once: the same as adding (subtracting) a turn at a time.
    if (a < low) a += (low - a + full_turn - 1) / full_turn * full_turn;
    if (a > high) a -= (a - high + full_turn - 1) / full_turn * full_turn;
    int64_t r;
    if (target > a)
        r = a + step < target ? a + step : target;
    else
        r = a - step > target ? a - step : target;
    // Within a half turn of the target; wraps like the language's integers
    // only for targets at the very ends of the range.
    return static_cast<int32_t>(static_cast<uint32_t>(r));
}

void bi_get_distx()
{
    const int32_t* a = builtin_params(2);
    builtin_result(2, get_distx(a[0], a[1]));
}

void bi_get_disty()
{
    const int32_t* a = builtin_params(2);
    builtin_result(2, get_disty(a[0], a[1]));
}

// get_angle(p), get_dist(p): from own position to process p. An identifier
// that does not name a live process gives 0 and reads nothing.
void bi_get_angle()
{
    const int32_t p = builtin_params(1)[0];
    int32_t q[4];
    builtin_result(1, own_and_other(p, q) ? angle_between(q[0], q[1], q[2], q[3]) : 0);
}

void bi_get_dist()
{
    const int32_t p = builtin_params(1)[0];
    int32_t q[4];
    builtin_result(1, own_and_other(p, q) ? distance_between(q[0], q[1], q[2], q[3]) : 0);
}

void bi_fget_dist()
{
    const int32_t* a = builtin_params(4);
    builtin_result(4, distance_between(a[0], a[1], a[2], a[3]));
}

void bi_fget_angle()
{
    const int32_t* a = builtin_params(4);
    builtin_result(4, angle_between(a[0], a[1], a[2], a[3]));
}

void bi_advance()
{
    const int32_t distance = builtin_params(1)[0];
    move_own(cell(id + layout::angle), distance);
    builtin_result(1, 0);
}

void bi_x_advance()
{
    const int32_t* a = builtin_params(2);
    move_own(a[0], a[1]);
    builtin_result(2, 0);
}

void bi_near_angle()
{
    const int32_t* a = builtin_params(3);
    builtin_result(3, near_angle_value(a[0], a[1], a[2]));
}
