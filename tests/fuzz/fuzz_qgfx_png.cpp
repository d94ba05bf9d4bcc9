// Fuzz target: qgfx's PNG reader. Whatever it accepts must write back as a
// PNG that reads to the same picture and palette.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "gfxfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20) return 0;
    const std::vector<uint8_t> bytes(data, data + size);
    qgfx::Image img;
    if (!qgfx::read_png(bytes, &img).empty()) return 0;
    fuzz_reached();
    if (img.pixels.size() != static_cast<size_t>(img.width) * img.height) std::abort();
    std::string why;
    const std::vector<uint8_t> again = qgfx::write_png(img, &why);
    qgfx::Image back;
    if (!why.empty() || !qgfx::read_png(again, &back).empty()) std::abort();
    if (back.pixels != img.pixels || back.palette != img.palette) std::abort();
    return 0;
}
