// String built-ins of the language.
#pragma once

#include <cstdint>

// itoa(x): the decimal form of x in the next temporary string.
void bi_itoa();
