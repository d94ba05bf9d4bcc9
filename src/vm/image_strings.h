// Strings in the memory image. A string value 0..255 is the one-character
// string of that code (0 the empty string); any other value is the cell index
// of NUL-terminated bytes. A string variable has a header cell just before
// its first cell giving its capacity.
//
// Reading never passes the end of the region (image or extra block) that
// holds the string: a string without a NUL there ends at the region's end.
// Writing never passes the destination's capacity: the header's maximum
// length when the cell before the destination is a string header, and in
// any case the end of the region; longer results are cut at the capacity.
#pragma once

#include <cstdint>

struct StrView {
    const uint8_t* p;
    int32_t len;
};

// The bytes of string value s; `one` receives a character value.
StrView string_value(int32_t s, uint8_t (&one)[2]);
// The bytes at cell c, whatever its value (ends the run when c is not memory).
StrView string_at(int32_t c);
// Characters that can be written at cell d, NUL excluded (ends the run when
// d is not memory).
int32_t string_capacity(int32_t d);
// Writes bytes (cut at the capacity) and a NUL at cell d; returns the length
// written.
int32_t string_store(int32_t d, const uint8_t* bytes, int64_t len);
// The next temporary string; advances `nstring`.
int32_t next_temp_string();
// strcmp order of two string values.
int string_compare(int32_t s, int32_t t);
