// Fuzz target: a pack file's header, directory and member bytes. The input
// is a whole pack file; every listed member is decompressed from the input
// by its offset and length, as read_packfile does from the disk. Nothing may
// read outside the input, and a member either decompresses to exactly its
// stored length or answers -2.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "files/packfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file(data, data + size);
    PackHeader header;
    if (parse_pack_header(file.data(), file.size(), &header) != 0) return 0;
    std::vector<PackEntry> dir;
    if (parse_pack_directory(file.data() + pack_header_size, file.size() - pack_header_size, header.count, &dir) != 0)
        return 0;
    fuzz_reached();
    for (const PackEntry& e : dir) {
        if (e.name[pack_name_size - 1] != 0) std::abort();
        if (e.offset < 0 || static_cast<size_t>(e.offset) > size || e.compressed < 0) continue;
        const size_t available = size - static_cast<size_t>(e.offset);
        const size_t n = static_cast<size_t>(e.compressed) < available ? static_cast<size_t>(e.compressed) : available;
        const std::vector<uint8_t> compressed(file.begin() + e.offset, file.begin() + e.offset + static_cast<long>(n));
        uint8_t* out = nullptr;
        const int r = inflate_pack_member(e, compressed.data(), compressed.size(), &out);
        if (r != -2 && r != e.length) std::abort();
        std::free(out);
    }
    return 0;
}
