// String built-ins of the language. Strings live in the memory image: a
// value 0..255 is the one-character string of that code (0 the empty
// string), any other value the cell index of NUL-terminated bytes. Built-ins
// that write into a string variable check its header first (error 164 when
// the cell before it is not one) and never write past its capacity (error
// 140, the variable unchanged). Everything works in place, without
// allocation.
#pragma once

#include <array>
#include <cstdint>

// Case tables indexed by character code; a space means "left as it is".
// `strupper` also gives the plain capitals of the accented small letters of
// the run-time's 8-bit character set.
extern const std::array<uint8_t, 256> strupper;
extern const std::array<uint8_t, 256> strlower;

// A whole number written in decimal or, after "0x", in hexadecimal, with an
// optional leading minus and nothing else around it, from `lowest` to
// `highest` (the run-time's command line and input scripts).
bool parse_whole_number(const char* text, int64_t lowest, int64_t highest, int64_t* out);

// Built-ins 101..110 and 154 (`char`, 83, is the dispatcher's).
void bi_strcpy();
void bi_strcat();
void bi_strlen();
void bi_strcmp();
void bi_strchr();
void bi_strstr();
void bi_strset();
void bi_strupr();
void bi_strlwr();
void bi_strdel();
// itoa(x): the decimal form of x in the next temporary string.
void bi_itoa();
