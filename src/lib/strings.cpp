#include "lib/strings.h"

#include <cstdio>

#include "vm/call.h"
#include "vm/vmstring.h"

void bi_itoa()
{
    int32_t& x = builtin_params(1)[0];
    char digits[16];
    const int len = std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(x));
    const int32_t r = next_temp_string();
    string_store(r, reinterpret_cast<const uint8_t*>(digits), len);
    x = r;
}
