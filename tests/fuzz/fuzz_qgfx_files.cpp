// Fuzz target: qgfx's readers of the game's graphic files (FPG, MAP, PCX,
// PAL). Each reader gets every input; what one accepts is written back in
// its own format and must read back to the same pixels, points and palette.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "gfxfiles.h"

namespace {

void same(const qgfx::Image& a, const qgfx::Image& b)
{
    if (a.width != b.width || a.height != b.height || a.pixels != b.pixels) std::abort();
    if (a.points.size() != b.points.size()) std::abort();
    for (size_t i = 0; i < a.points.size(); ++i)
        if (a.points[i].x != b.points[i].x || a.points[i].y != b.points[i].y) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20) return 0;
    const std::vector<uint8_t> bytes(data, data + size);
    qgfx::Image img, back;
    if (qgfx::read_map(bytes, &img).empty()) {
        fuzz_reached();
        if (!qgfx::read_map(qgfx::write_map(img), &back).empty()) std::abort();
        same(img, back);
        if (back.palette != img.palette) std::abort();
    }
    // Wider than 32768 reads but cannot be written as a PCX (qgfx refuses it).
    if (qgfx::read_pcx(bytes, &img).empty() && img.width <= 32768 && img.height <= 32768) {
        fuzz_reached();
        img.points.clear();
        if (!qgfx::read_pcx(qgfx::write_pcx(img), &back).empty()) std::abort();
        same(img, back);
        if (back.palette != img.palette) std::abort();
    }
    qgfx::Palette palette, palette_back;
    if (qgfx::read_pal(bytes, &palette).empty()) {
        fuzz_reached();
        if (!qgfx::read_pal(qgfx::write_pal(palette), &palette_back).empty() || palette != palette_back) std::abort();
    }
    qgfx::Fpg fpg, fpg_back;
    if (qgfx::read_fpg(bytes, &fpg).empty()) {
        fuzz_reached();
        if (!qgfx::read_fpg(qgfx::write_fpg(fpg.palette, fpg.members), &fpg_back).empty()) std::abort();
        if (fpg_back.members.size() != fpg.members.size() || fpg_back.palette != fpg.palette) std::abort();
        for (size_t i = 0; i < fpg.members.size(); ++i) {
            same(fpg.members[i], fpg_back.members[i]);
            if (fpg.members[i].code != fpg_back.members[i].code) std::abort();
        }
    }
    return 0;
}
