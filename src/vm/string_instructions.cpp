/*
 * Works on strings held as bytes in the image: the string at cell c starts at byte c * 4, and a
 * value from 0 to 255 is a character rather than a cell index. Assignment, appending, chopping and
 * index preparation change the destination in place, while concatenation and subtraction build
 * their result in the shared scratch buffer and then store it in a temporary string. The in-place
 * chop and index preparation also report through str_written how far they may have written.
 */
#include "vm/string_instructions.h"

#include <algorithm>
#include <cstring>

#include "vm/image_strings.h"
#include "vm/interpreter.h"

using namespace layout;

namespace {

// Byte buffer for results before they are copied into their destination,
// which may be one of the operands.
uint8_t scratch[2 * temp_string_capacity + 8];

}  // namespace

int64_t str_written = 0;

int32_t str_assign(int32_t d, int32_t s)
{
    uint8_t one[2];
    const StrView v = string_value(s, one);
    oo = string_store(d, v.p, v.len);
    return d;
}

int32_t str_append(int32_t d, int32_t s)
{
    const StrView dv = string_at(d);
    const int32_t cap = string_capacity(d);
    uint8_t one[2];
    const StrView sv = string_value(s, one);
    int64_t add = sv.len;
    // With 8 characters in d and a capacity of 10, a 5-character s adds only 2 and oo becomes 10.
    if (dv.len + add > cap) add = cap - dv.len;
    if (add > 0) {
        uint8_t* dst = memb + static_cast<int64_t>(d) * 4 + dv.len;
        // The source may be d itself, so the move has to tolerate overlap; the NUL follows once
        // the source bytes are read.
        std::memmove(dst, sv.p, static_cast<size_t>(add));
        dst[add] = 0;
    }
    oo = dv.len + static_cast<int32_t>(add > 0 ? add : 0);
    return d;
}

int32_t str_concat(int32_t s, int32_t t)
{
    // A character operand contributes exactly its one byte, so a character 0
    // on the left ends the result at once.
    size_t n = 0;
    auto put = [&](int32_t v) {
        if (static_cast<uint32_t>(v) <= 255) {
            if (n < temp_string_capacity) scratch[n++] = static_cast<uint8_t>(v);
            return;
        }
        const StrView sv = string_at(v);
        const size_t k = std::min<size_t>(static_cast<size_t>(sv.len), temp_string_capacity - n);
        std::memcpy(scratch + n, sv.p, k);
        n += k;
    };
    put(s);
    put(t);
    const void* nul = std::memchr(scratch, 0, n);
    const size_t len = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - scratch) : n;
    // Taken only after both operands are in scratch, since an operand may itself be a temporary
    // string.
    const int32_t r = next_temp_string();
    oo = string_store(r, scratch, static_cast<int64_t>(len));
    return r;
}

int32_t str_minus(int32_t s, int32_t& n)
{
    const StrView sv = string_at(s);
    const int32_t len = sv.len;
    oo = len;
    const int32_t r = next_temp_string();
    if (len > temp_string_capacity) {
        string_store(r, sv.p, 0);
        return r;
    }
    std::memcpy(scratch, sv.p, static_cast<size_t>(len));
    int64_t keep = len;
    if (n > 0) {
        keep = n < len ? len - n : 0;
    } else if (n < 0) {
        // Computed in 64 bits because negating the lowest 32-bit n would overflow. Length 5 with n
        // = -3 gives 8, which is also handed back in n.
        int64_t target = static_cast<int64_t>(len) - n;
        if (target > 1025) target = 1025;
        if (len < 1025) {
            std::memset(scratch + len, ' ', static_cast<size_t>(target - len));
            keep = target;
        }
        n = static_cast<int32_t>(target);
    }
    string_store(r, scratch, keep);
    return r;
}

int32_t str_chop(int32_t d, int32_t n)
{
    const StrView dv = string_at(d);
    const int32_t len = dv.len;
    uint8_t* p = memb + static_cast<int64_t>(d) * 4;
    str_written = static_cast<int64_t>(len) + 1;
    if (n > 0) {
        // Trimming 2 from length 5 puts the NUL at byte 3; trimming the whole length or more
        // empties the string. oo still gets the old length.
        p[n < len ? len - n : 0] = 0;
    } else if (n < 0) {
        const int32_t cap = string_capacity(d);
        int64_t target = static_cast<int64_t>(len) - n;
        if (target > cap) target = cap;
        if (target > len) {
            std::memset(p + len, ' ', static_cast<size_t>(target - len));
            p[target] = 0;
            str_written = target + 1;
        }
    }
    oo = len;
    return d;
}

void str_index_prep(int32_t d, int32_t i)
{
    const StrView dv = string_at(d);
    const int32_t len = dv.len;
    oo = len;
    str_written = 0;
    if (i < len || i < 0) return;
    const int32_t cap = string_capacity(d);   // storage holds cap + 1 bytes
    if (static_cast<int64_t>(i) + 1 > cap) return;   // the NUL would not fit
    uint8_t* p = memb + static_cast<int64_t>(d) * 4;
    // For length 3 and i = 5, bytes 3 and 4 become spaces and the NUL goes to byte 6, leaving byte
    // 5 for the caller's character.
    if (i > len) std::memset(p + len, ' ', static_cast<size_t>(i - len));
    p[i + 1] = 0;
    str_written = static_cast<int64_t>(i) + 2;
}

int32_t str_len(int32_t s)
{
    oo = static_cast<uint32_t>(s) <= 255 ? 1 : string_at(s).len;
    return oo;
}

int32_t param_byte_value(int32_t p)
{
    if (static_cast<uint32_t>(p) <= 255) return p;
    if (p >= 256 && p <= imem_max + 1031) return memb[static_cast<int64_t>(p) * 4];
    // A negative value ends here too: -1 gives 255.
    return p & 255;
}

int32_t param_half_value(int32_t p)
{
    if (static_cast<uint32_t>(p) <= 255) return p;
    if (p >= 256 && p <= imem_max + 1031) return memw[static_cast<int64_t>(p) * 2];
    return p & 65535;
}
