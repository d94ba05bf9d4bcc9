// Fuzz target: the expression calculator on any bytes. The input is copied
// into a buffer of exactly its size, so the sanitizers see any read past the
// text; the calculator must stop at the end or at a NUL, give 0 for every
// failure and the same answer when asked twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "lib/calculator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> text(data, data + size);
    int32_t first = -1, second = -1;
    const CalcResult r1 = calcular(text.data(), text.size(), &first);
    const CalcResult r2 = calcular(text.data(), text.size(), &second);
    if (r1 != r2 || first != second) std::abort();
    if (r1 != calc_ok && first != 0) std::abort();
    if (r1 == calc_ok) fuzz_reached();
    if (iexpres < 0 || iexpres > calc_program_len) std::abort();
    return 0;
}
