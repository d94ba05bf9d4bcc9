#include "files/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

bool inflate_bounded(const uint8_t* in, std::size_t size, std::size_t claimed, std::vector<uint8_t>* out)
{
    constexpr std::size_t first_piece = 1u << 16;
    out->clear();
    if (size > UINT32_MAX) return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(size);
    std::size_t produced = 0;
    int r = Z_OK;
    while (r == Z_OK) {
        if (produced == claimed) {
            // Room for exactly the claim is used up: the stream must end
            // here, without one more byte.
            uint8_t extra;
            z.next_out = &extra;
            z.avail_out = 1;
            r = inflate(&z, Z_FINISH);
            if (z.avail_out == 0) r = Z_BUF_ERROR;
            break;
        }
        const std::size_t room =
            std::min<std::size_t>({claimed, std::max(first_piece, 2 * produced), produced + UINT32_MAX});
        out->resize(room);
        z.next_out = out->data() + produced;
        z.avail_out = static_cast<uInt>(room - produced);
        r = inflate(&z, Z_NO_FLUSH);
        produced = room - z.avail_out;
        if (r == Z_BUF_ERROR && z.avail_in == 0) break;   // the input ended inside the stream
        if (r == Z_BUF_ERROR) r = Z_OK;                   // only the room was used up
    }
    inflateEnd(&z);
    out->resize(produced);
    if (r != Z_STREAM_END) {
        out->clear();
        out->shrink_to_fit();
        return false;
    }
    return true;
}
