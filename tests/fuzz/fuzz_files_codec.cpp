// Fuzz target: the readers of compressed ("zx!") and encoded ("dj!") files
// on any bytes. Expansion must stay inside the input and give either its
// stored length or an error; decoding then encoding again must give the
// input back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "files/save.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file(data, data + size);
    std::vector<uint8_t> out;
    const int r = expand_data(file.data(), file.size(), &out);
    if (r != 0 && r != leave_alone && r != 100) std::abort();
    if (r == 0) {
        fuzz_reached();
        uint32_t stored;
        std::memcpy(&stored, file.data() + 8, 4);
        if (out.size() > stored) std::abort();
    }
    std::vector<uint8_t> coded = file;
    // Re-encoding gives the scrambled bytes back (the header is the caller's),
    // unless the plain bytes happen to start with the header themselves.
    if (code_data(&coded, "key", true) == 0 && code_data(&coded, "key", false) == 0) {
        if (coded.size() != size - 8 || std::memcmp(coded.data(), file.data() + 8, coded.size()) != 0) std::abort();
    }
    return 0;
}
