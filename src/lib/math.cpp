#include "lib/math.h"

#include <cmath>

#include "geometry/angles.h"
#include "vm/arithmetic.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/error_texts.h"

uint8_t seed[seed_len] = {};

namespace {


// The angle in radians as the trigonometric built-ins form it: single
// precision, widened, divided in double precision, narrowed again.
float radians(int32_t angle)
{
    return static_cast<float>(static_cast<double>(static_cast<float>(angle)) / angle_per_radian);
}

// Single-precision result times 1000 in single precision, truncated.
int32_t milli(float v)
{
    return trunc_int32(static_cast<double>(v * 1000.0f));
}

// A single-precision angle in radians, widened, in thousandths of a degree.
int32_t to_angle(float r)
{
    return trunc_int32(static_cast<double>(r) * angle_per_radian);
}

}  // namespace

uint8_t rnd()
{
    return generator_step(seed);
}

void init_rnd(int32_t a)
{
    generator_seed(seed, a, nullptr);
}

int qor_rand(int lower, int upper)
{
    const int32_t lo = lower < upper ? lower : upper;
    const int32_t hi = lower < upper ? upper : lower;
    const uint32_t b1 = rnd(), b2 = rnd(), b3 = rnd(), b4 = rnd();
    const int32_t r = static_cast<int32_t>(((b1 & 127) << 24) | (b2 << 16) | (b3 << 8) | b4);   // 0 .. 2^31 - 1
    if (lo < -2147483640 && hi > 2147483640) return r;
    const int32_t w = add32(sub32(hi, lo), 1);
    // r is never negative, so the remainder is not either; a width that
    // wrapped below 0 (ranges wider than 2^31 - 1) still has a defined one.
    const int32_t m = w == 0 ? r : r % w;
    return add32(lo, m);
}

int32_t math_sqrt(int32_t x)
{
    if (x == INT32_MIN) return 0;   // its absolute value does not exist
    return static_cast<int32_t>(std::sqrt(static_cast<double>(x < 0 ? -x : x)));
}

int32_t math_pow(int32_t base, int32_t n)
{
    if (n < 0) return 0;
    // base multiplied by itself n - 1 times, modulo 2^32: by squaring, which
    // gives the same low 32 bits.
    uint32_t result = 1, b = static_cast<uint32_t>(base);
    for (uint32_t e = static_cast<uint32_t>(n); e != 0; e >>= 1) {
        if (e & 1) result *= b;
        b *= b;
    }
    return static_cast<int32_t>(result);
}

int32_t math_sin(int32_t angle)
{
    return milli(std::sin(radians(angle)));
}

int32_t math_cos(int32_t angle)
{
    return milli(std::cos(radians(angle)));
}

int32_t math_tan(int32_t angle)
{
    // Into -179999..179999 as repeated whole turns would bring it (180000
    // goes to -180000 and back up to 180000).
    int64_t a = angle;
    if (a > 179999) a -= (a - 179999 + 359999) / 360000 * 360000;
    if (a < -179999) a += (-179999 - a + 359999) / 360000 * 360000;
    if (a == 90000) return INT32_MAX;
    if (a == -90000) return INT32_MIN;
    return milli(std::tan(radians(static_cast<int32_t>(a))));
}

bool math_asin(int32_t v, int32_t* angle)
{
    if (v < -1000 || v > 1000) return false;
    *angle = to_angle(std::asin(static_cast<float>(v) / 1000.0f));
    return true;
}

bool math_acos(int32_t v, int32_t* angle)
{
    if (v < -1000 || v > 1000) return false;
    *angle = to_angle(std::acos(static_cast<float>(v) / 1000.0f));
    return true;
}

int32_t math_atan(int32_t v)
{
    return to_angle(std::atan(static_cast<float>(v) / 1000.0f));
}

int32_t math_atan2(int32_t y, int32_t x)
{
    const double yd = static_cast<float>(y), xd = static_cast<float>(x);
    return to_angle(static_cast<float>(std::atan2(yd, xd)));
}

// rand(min, max)
void bi_rand()
{
    const int32_t* a = builtin_params(2);
    builtin_result(2, qor_rand(a[0], a[1]));
}

// rand_seed(value): the value stands as the result.
void bi_rand_seed()
{
    init_rnd(builtin_params(1)[0]);
}

void bi_sqrt()
{
    int32_t& v = builtin_params(1)[0];
    v = math_sqrt(v);
}

void bi_pow()
{
    const int32_t* a = builtin_params(2);
    builtin_result(2, math_pow(a[0], a[1]));
}

void bi_sin()
{
    int32_t& v = builtin_params(1)[0];
    v = math_sin(v);
}

void bi_cos()
{
    int32_t& v = builtin_params(1)[0];
    v = math_cos(v);
}

void bi_tan()
{
    int32_t& v = builtin_params(1)[0];
    v = math_tan(v);
}

// asin(v), acos(v): error 171 with the result 0 outside -1000..1000.
void bi_asin()
{
    int32_t& v = builtin_params(1)[0];
    int32_t r = 0;
    if (!math_asin(v, &r)) e(171);
    v = r;
}

void bi_acos()
{
    int32_t& v = builtin_params(1)[0];
    int32_t r = 0;
    if (!math_acos(v, &r)) e(171);
    v = r;
}

void bi_atan()
{
    int32_t& v = builtin_params(1)[0];
    v = math_atan(v);
}

void bi_atan2()
{
    const int32_t* a = builtin_params(2);
    builtin_result(2, math_atan2(a[0], a[1]));
}
