// Fuzz targets: one graphic file through its loading built-in, from a file
// holding the input's bytes. Built four ways (QORA_FUZZ_FPG, QORA_FUZZ_MAP
// for MAP and PCX, QORA_FUZZ_PAL). Errors are ignored, so every refusal
// completes; every graphic that loads then has all its header fields and
// pixels read, so a graphic pointer or size outside the file's bytes shows
// under the sanitizers. A refused file must leave the palette as it was.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "graphics/graphic_table.h"
#include "graphics/loaders.h"
#include "video/colors.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/memory.h"

namespace {

// The file name's cell: above 255, so the value is a string's cell and not a
// one-character string (a name at cell 100 would be the file "d"), and
// outside the map codes 1000..1999, so a loaded map's code never equals the
// kept name that marks a refusal.
constexpr int32_t kName = 3000;

void prepare()
{
    static bool done = false;
    if (done) return;
    done = true;
    fuzz_init();
    fuzz_scratch_folder();
    fuzz_image(4096);
    std::memcpy(memb + 4 * kName, "in.bin", 7);
    crea_cuad();
    alloc_ghost();
    graphic_pixel_limit = int64_t{1} << 22;
}

uint32_t touch_all()
{
    uint32_t sum = 0;
    for (int f = 0; f < kGraphicFiles; ++f) {
        if (!g[f].grf) continue;
        const int codes = f == 0 ? kFile0Codes : kFileCodes;
        for (int c = 1; c < codes; ++c) {
            const uint8_t* gr = g[f].grf[c];
            if (!gr) continue;
            const int64_t n = static_cast<int64_t>(gr_width(gr)) * gr_height(gr);
            if (gr_width(gr) < 0 || gr_height(gr) < 0 || gr_points(gr) < 0) std::abort();
            for (int k = 0; k < gr_points(gr); ++k) sum += static_cast<uint16_t>(gr_point_x(gr, k));
            const uint8_t* p = gr_pixels(gr);
            for (int64_t k = 0; k < n; ++k) sum += p[k];
        }
    }
    return sum;
}

void body(void*)
{
    sp = 0;
    pila[++sp] = kName;
#if defined(QORA_FUZZ_FPG)
    bi_load_fpg();
#elif defined(QORA_FUZZ_MAP)
    bi_load_map();
#else
    bi_load_pal();
#endif
}

}  // namespace

volatile uint32_t fuzz_graphics_sink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    prepare();
    std::FILE* f = std::fopen("in.bin", "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    ignore_errors = 1;
    graphics_table_reset();
    init_graphics_table();
    paleta_cargada = 0;
    adaptar_paleta = (size & 1) ? 1 : 0;   // forced palettes remap while loading
    std::memcpy(paleta, system_dac, 768);
    nueva_paleta();
    uint8_t before[768];
    std::memcpy(before, paleta, 768);
    fuzz_guarded(body, nullptr);
    [[maybe_unused]] const int32_t result = pila[1];
    fuzz_graphics_sink = touch_all();
#if !defined(QORA_FUZZ_PAL)
    // Refused (result 0 or the name kept): nothing loaded, the palette kept.
#if defined(QORA_FUZZ_FPG)
    const bool refused = !g[0].fpg;
#else
    const bool refused = result == 0 || result == kName;
#endif
    if (!refused) fuzz_reached();
    if (refused) {
        if (std::memcmp(before, paleta, 768) != 0) std::abort();
        for (int c = 1; c < kFile0Codes; ++c)
            if (g[0].grf[c]) std::abort();
    }
#else
    if (result == 1) fuzz_reached();
    if (result != 1 && std::memcmp(before, paleta, 768) != 0) std::abort();
#endif
    return 0;
}
