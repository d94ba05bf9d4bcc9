/*
 * Divides with C++'s own operators after handling the two divisors, 0 and -1, for which those can
 * be undefined.
 */
#include "vm/arithmetic.h"

#include "vm/errors.h"

int32_t quot32(int32_t a, int32_t b)
{
    if (b == 0) [[unlikely]] runtime_fault("division by zero");
    // Negating in unsigned arithmetic wraps: 7 gives -7, and INT_MIN gives INT_MIN, where a / b
    // would overflow.
    if (b == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
    return a / b;
}

int32_t rem32(int32_t a, int32_t b)
{
    if (b == 0) [[unlikely]] runtime_fault("remainder of a division by zero");
    // The remainder by -1 is 0 for every a, and returning it here avoids INT_MIN % -1, which C++
    // leaves undefined.
    if (b == -1) return 0;
    return a % b;
}
