// Fuzz target: one FNT font through load_fnt, from a file holding the
// input's bytes, then every glyph drawn as texts across the screen edges
// (every alignment, above, below and beside the screen) and rendered by
// write_in_map, so a glyph that points outside the font's bytes, or a glyph
// drawn outside the screen or the graphic, shows under the sanitizers.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "fuzz_support.h"
#include "graphics/font.h"
#include "graphics/graphic_table.h"
#include "graphics/loaders.h"
#include "graphics/text.h"
#include "video/colors.h"
#include "video/screen.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/memory.h"

namespace {

// Cells above 255, so the values are strings' cells and not one-character
// strings (a name at cell 100 would be the file "d").
constexpr int32_t kName = 3000;
constexpr int32_t kText = 3100;   // the 255 codes 1..255, then NUL

void prepare()
{
    static bool done = false;
    if (done) return;
    done = true;
    fuzz_init();
    fuzz_scratch_folder();
    fuzz_image(4096);
    std::memcpy(memb + 4 * kName, "in.bin", 7);
    for (int c = 1; c < 256; ++c) memb[4 * kText + c - 1] = static_cast<uint8_t>(c);
    memb[4 * kText + 255] = 0;
    crea_cuad();
    alloc_ghost();
    vga_an = 64;
    vga_al = 40;
    alloc_screen_buffers();
}

void call(void (*builtin)(), std::initializer_list<int32_t> params)
{
    sp = 0;
    for (const int32_t p : params) pila[++sp] = p;
    builtin();
}

void body(void*)
{
    call(bi_load_fnt, {kName});
    const int32_t f = pila[1];
    if (f < 1 || f >= kFonts) return;
    fuzz_reached();
    const int32_t places[][2] = {{0, 0}, {-30, 5}, {50, -10}, {10, 38}, {-2000, 20}, {32, 20}, {60, 39}};
    for (int a = 0; a < 9; ++a)
        for (const auto& p : places) call(bi_write, {f, p[0], p[1], a, kText});
    pinta_textos(0);
    call(bi_write_in_map, {f, kText, static_cast<int32_t>(pila[1] & 7)});
    call(bi_unload_fnt, {f});
    pinta_textos(0);   // the texts of the unloaded font are not drawn
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    prepare();
    std::FILE* file = std::fopen("in.bin", "wb");
    if (!file) std::abort();
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
    ignore_errors = 1;
    graphics_table_reset();
    init_graphics_table();
    clear_fonts_and_texts();
    system_font();
    adaptar_paleta = (size & 1) ? 1 : 0;   // forced palettes remap the glyphs while loading
    std::memcpy(paleta, system_dac, 768);
    nueva_paleta();
    fuzz_guarded(body, nullptr);
    return 0;
}
