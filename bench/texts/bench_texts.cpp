// Texts per frame at 640 x 480: 200 text objects of 20 characters each in
// the system font (pinta_textos), against the same screen filled by 6 x 8
// sprite draws through the rasterizer (put_sprite), measured in the same run
// in alternating rounds; medians of the rounds. Two references: 200 sprite
// draws (one per text) and 4000 (one per glyph, the same pixels).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/median.h"
#include "graphics/font.h"
#include "graphics/graphic_table.h"
#include "graphics/loaders.h"
#include "graphics/text.h"
#include "render/frame.h"
#include "render/sprite.h"
#include "video/colors.h"
#include "video/screen.h"
#include "vm/memory.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kObjects = 200, kChars = 20, kFrames = 200, kRounds = 15;

template <class F>
double us_per_frame(F draw)
{
    const auto t0 = Clock::now();
    for (int f = 0; f < kFrames; ++f) draw();
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kFrames;
}

}  // namespace

int main()
{
    mem_allocate(0x2000);
    vga_an = 640;
    vga_al = 480;
    alloc_screen_buffers();
    init_graphics_table();
    init_regions();
    clear_fonts_and_texts();
    system_font();
    // The strings: 20 printable characters each, one per text.
    const int32_t first_string = 0x100;
    for (int i = 0; i < kObjects; ++i) {
        char* s = reinterpret_cast<char*>(memb) + 4 * (first_string + 8 * i);
        for (int k = 0; k < kChars; ++k) s[k] = static_cast<char>('A' + (i + k) % 58);
        s[kChars] = 0;
        TextObject& t = texto[1 + i];
        t.font = fonts[0];
        t.value = first_string + 8 * i;
        t.x = (i % 5) * 128;
        t.y = (i / 5) * 12;
    }
    // A 6 x 8 graphic with a glyph's share of ink (half its pixels).
    uint8_t* block = static_cast<uint8_t*>(std::calloc(1330 + 68 + 48, 1));
    uint8_t* gr = block + 1330;
    const int32_t wh[3] = {6, 8, 0};
    std::memcpy(gr + 52, wh, sizeof wh);
    for (int k = 0; k < 48; ++k) gr[64 + k] = k % 2 ? 15 : 0;
    const int32_t code = alloc_map_code(gr);

    std::vector<double> texts, per_text, per_glyph;
    for (int r = 0; r < kRounds; ++r) {
        texts.push_back(us_per_frame([] { pinta_textos(0); }));
        per_text.push_back(us_per_frame([&] {
            for (int i = 0; i < kObjects; ++i)
                put_sprite(0, code, (i % 5) * 128 + 3, (i / 5) * 12 + 4, 0, 100, 0, -1, copia, vga_an, vga_al);
        }));
        per_glyph.push_back(us_per_frame([&] {
            for (int i = 0; i < kObjects; ++i)
                for (int k = 0; k < kChars; ++k)
                    put_sprite(0, code, (i % 5) * 128 + 6 * k + 3, (i / 5) * 12 + 4, 0, 100, 0, -1, copia, vga_an,
                               vga_al);
        }));
    }
    const double t = median(texts), s1 = median(per_text), s20 = median(per_glyph);
    std::printf("texts 640x480, %d texts x %d characters: %.1f us/frame\n", kObjects, kChars, t);
    std::printf("  %d sprite draws 6x8 (one per text):   %.1f us/frame, texts/sprites %.2f\n", kObjects, s1, t / s1);
    std::printf("  %d sprite draws 6x8 (one per glyph): %.1f us/frame, texts/sprites %.2f (target <= 1.5)\n",
                kObjects * kChars, s20, t / s20);
    return 0;
}
