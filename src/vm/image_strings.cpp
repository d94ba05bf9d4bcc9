/*
 * Turns string values into bounded byte views and writes bytes back under a capacity limit. Cell
 * indexes become byte addresses by multiplying by four, and room_at gives the bytes left in the
 * region, which bounds both the search for the NUL and the capacity. string_store takes its check
 * of the destination and its cutting length from string_capacity.
 */
#include "vm/image_strings.h"

#include <cstring>

#include "vm/memory.h"

namespace {

// bytes_available, with the common case (inside the image) answered here.
int64_t room_at(int64_t address)
{
    const int64_t image_end = static_cast<int64_t>(mem_cells) * 4;
    if (address >= 0 && address < image_end) return image_end - address;
    return bytes_available(address);
}

}  // namespace

StrView string_at(int32_t c)
{
    const int64_t address = static_cast<int64_t>(c) * 4;
    const int64_t room = room_at(address);
    if (room <= 0) cell_out_of_range(c);
    const uint8_t* p = memb + address;
    const void* nul = std::memchr(p, 0, static_cast<size_t>(room));
    const int64_t len = nul ? static_cast<const uint8_t*>(nul) - p : room;
    return {p, static_cast<int32_t>(len > INT32_MAX ? INT32_MAX : len)};
}

StrView string_value(int32_t s, uint8_t (&one)[2])
{
    if (static_cast<uint32_t>(s) <= 255) {
        // The returned view points into one, so it lasts only as long as the caller's array.
        one[0] = static_cast<uint8_t>(s);
        one[1] = 0;
        return {one, s == 0 ? 0 : 1};
    }
    return string_at(s);
}

int32_t string_capacity(int32_t d)
{
    const int64_t address = static_cast<int64_t>(d) * 4;
    const int64_t room = room_at(address);
    if (room <= 0) cell_out_of_range(d);
    // One byte stays reserved for the NUL: a region with 40 bytes left gives 39, and a header
    // declaring 20 lowers that to 20.
    int64_t cap = room - 1;
    int32_t first = 0;
    // The cell before d is read only when it belongs to the same region; the first cell of an
    // extra block has none.
    const bool header_reachable = d - 1 >= 0 && (static_cast<uint32_t>(d) <= mem_cells
                                                 || (mem_block_find(d, &first, nullptr) && first < d));
    if (header_reachable && layout::is_string_header(mem[d - 1])) {
        const int64_t declared = layout::string_header_capacity(mem[d - 1]);
        if (declared < cap) cap = declared;
    }
    return static_cast<int32_t>(cap > INT32_MAX ? INT32_MAX : cap);
}

int32_t string_store(int32_t d, const uint8_t* bytes, int64_t len)
{
    const int32_t cap = string_capacity(d);
    if (len > cap) len = cap;
    if (len < 0) len = 0;
    uint8_t* dst = memb + static_cast<int64_t>(d) * 4;
    std::memmove(dst, bytes, static_cast<size_t>(len));
    dst[len] = 0;
    return static_cast<int32_t>(len);
}

int32_t next_temp_string()
{
    // Four entries are used in turn, so the fourth later call takes the same one again.
    const int32_t r = nullstring[nstring & 3];
    nstring = (nstring + 1) & 3;
    return r;
}

int string_compare(int32_t s, int32_t t)
{
    if (static_cast<uint32_t>(s) <= 255 && static_cast<uint32_t>(t) <= 255) return s < t ? -1 : s > t;
    uint8_t a1[2], b1[2];
    const StrView a = string_value(s, a1);
    const StrView b = string_value(t, b1);
    const int32_t n = a.len < b.len ? a.len : b.len;
    const int c = std::memcmp(a.p, b.p, static_cast<size_t>(n));
    if (c != 0) return c < 0 ? -1 : 1;
    return a.len < b.len ? -1 : a.len > b.len;
}
