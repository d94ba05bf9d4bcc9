// The string, byte and 16-bit instructions' work, called by the interpreter's
// handlers: assignment, appending, concatenation, trimming and padding of
// string values, and the byte and 16-bit element references. Each string
// operation leaves the length it measured in `oo`, as the language expects.
#pragma once

#include <cstdint>

#include "vm/layout.h"
#include "vm/memory.h"

// d = s; returns d.
int32_t str_assign(int32_t d, int32_t s);
// d += s, cut at d's capacity; returns d.
int32_t str_append(int32_t d, int32_t s);
// s + t into the next temporary string; returns it.
int32_t str_concat(int32_t s, int32_t t);
// s - n into the next temporary string: n > 0 drops n characters from the
// end, n < 0 pads with -n spaces (the padded length is left in n).
int32_t str_minus(int32_t s, int32_t& n);
// d -= n in place: trims or pads d within its capacity; returns d.
int32_t str_chop(int32_t d, int32_t n);
// Before a character is stored at d[i]: pads d with spaces up to i and moves
// the NUL past it, when it fits.
void str_index_prep(int32_t d, int32_t i);
// The length of string value s.
int32_t str_len(int32_t s);

// Bytes from the destination's first byte that the last str_chop or
// str_index_prep may have written (for the threaded form's code check).
extern int64_t str_written;

// The parameter value a byte or 16-bit element takes: a character value as
// it is, a cell index of the image its first byte / 16-bit unit, anything
// else its low bits.
int32_t param_byte_value(int32_t p);
int32_t param_half_value(int32_t p);

// Element i of the bytes (16-bit units) from cell c. The fast path is a
// range test against the image; anything else goes through the checked
// accessor.
inline uint8_t& byte_ref(int32_t c, int32_t i)
{
    const int64_t a = static_cast<int64_t>(c) * 4 + i;
    if (static_cast<uint64_t>(a) < static_cast<uint64_t>(mem_cells) * 4) [[likely]]
        return memb[a];
    return byte_at(a);
}

inline uint16_t& half_ref(int32_t c, int32_t i)
{
    const int64_t h = static_cast<int64_t>(c) * 2 + i;
    if (static_cast<uint64_t>(h) < static_cast<uint64_t>(mem_cells) * 2) [[likely]]
        return memw[h];
    return half_at(h);
}
