// A full-screen two-graphic scroll plane moving 1 to 8 pixels a frame (the
// front diagonally, the back at half its speed) at 320 x 200 and 640 x 480:
// time per frame of the plane's move and picture, beside a memcpy of the
// window into the back buffer, taking turns in the same run. The front is
// a map of 16 x 16 tiles, about half of them transparent, over a noisy back.
//   bench_scroll [frames per round]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "common/median.h"
#include "graphics/graphic_table.h"
#include "render/frame.h"
#include "scene/scroll.h"
#include "video/screen.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/layout.h"
#include "vm/memory.h"

namespace {

std::vector<uint8_t> graphic(int32_t w, int32_t h, bool tiles, std::mt19937& rng)
{
    std::vector<uint8_t> b(64 + static_cast<size_t>(w) * h);
    std::memcpy(&b[52], &w, 4);
    std::memcpy(&b[56], &h, 4);
    for (int32_t ty = 0; ty < h; ty += 16)
        for (int32_t tx = 0; tx < w; tx += 16) {
            const uint8_t c = tiles ? (rng() % 2 ? static_cast<uint8_t>(1 + rng() % 255) : 0) : 0;
            for (int32_t y = ty; y < std::min(h, ty + 16); ++y)
                for (int32_t x = tx; x < std::min(w, tx + 16); ++x)
                    b[64 + static_cast<size_t>(y) * w + x] = tiles ? c : static_cast<uint8_t>(rng());
        }
    return b;
}

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 400;
    constexpr int rounds = 7;
    mem_allocate(0x1000);
    init_graphics_table();
    std::mt19937 rng(7);
    std::vector<uint8_t> front = graphic(2048, 1536, true, rng), back = graphic(1024, 768, false, rng);
    g[0].grf[1000] = front.data();
    g[0].grf[1001] = back.data();
    std::printf("scroll plane, two graphics, full screen; per frame: ours | memcpy of the window | ratio\n"
                "(target: at most 6 at 320 x 200, at most 4 at 640 x 480)\n");
    int32_t* rec = mem + layout::scroll + layout::scroll_len;
    for (const auto& size : {std::pair{320, 200}, std::pair{640, 480}}) {
        vga_an = size.first;
        vga_al = size.second;
        alloc_screen_buffers();
        region[1][0] = 0;
        region[1][1] = vga_an;
        region[1][2] = 0;
        region[1][3] = vga_al;
        std::vector<uint8_t> window(static_cast<size_t>(vga_an) * vga_al, 5);
        for (int speed = 1; speed <= 8; ++speed) {
            sp = 0;
            for (const int32_t p : {1, 0, 1000, 1001, 1, 15}) pila[++sp] = p;
            v_function = 4;
            bi_start_scroll();
            std::vector<double> ours, ref;
            for (int r = 0; r < rounds; ++r) {
                auto t0 = std::chrono::steady_clock::now();
                for (int f = 0; f < frames; ++f) {
                    rec[6] += speed;
                    rec[7] += speed;
                    rec[8] += speed / 2 + (f & speed & 1);
                    rec[9] -= speed / 2;
                    pinta_scroll(1);
                }
                ours.push_back(seconds_since(t0) / frames);
                t0 = std::chrono::steady_clock::now();
                for (int f = 0; f < frames; ++f) {
                    window[static_cast<size_t>(f) % window.size()] = static_cast<uint8_t>(f);
                    std::memcpy(copia, window.data(), window.size());
                }
                ref.push_back(seconds_since(t0) / frames);
            }
            const double a = median(ours), b = median(ref);
            std::printf("%dx%d, %d px/frame: %7.1f us | %6.1f us | %.2f\n", vga_an, vga_al, speed, a * 1e6, b * 1e6,
                        a / b);
        }
    }
    return 0;
}
