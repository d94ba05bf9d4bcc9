// The language's 32-bit integer arithmetic: wrap-around sums, differences
// and products, shifts that use the low 8 bits of the count, and quotients
// that truncate toward zero.
#pragma once

#include <cstdint>

// Quotient and remainder: truncate toward zero; division by zero ends the
// run with a clear error (see docs/behaviour.md). INT_MIN / -1 = INT_MIN.
int32_t quot32(int32_t a, int32_t b);
int32_t rem32(int32_t a, int32_t b);

// Shifts: only the low 8 bits of the count are used; 32 or more gives 0, or
// -1 for the arithmetic right shift of a negative value.
constexpr int32_t shl32(int32_t a, int32_t count)
{
    const uint32_t c = static_cast<uint32_t>(count) & 255u;
    return c >= 32 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(a) << c);
}
constexpr int32_t shr32(int32_t a, int32_t count)
{
    const uint32_t c = static_cast<uint32_t>(count) & 255u;
    if (c >= 32) return a < 0 ? -1 : 0;
    return a >> c;
}
constexpr int32_t add32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t sub32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t mul32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
