// A full-screen mode-7 floor at 640 x 480 (horizon at the top, exterior
// tiled beyond a 1024 x 1024 floor, the camera turning and moving every
// frame), timed per frame against a memcpy of the same 640 x 480 buffer,
// in alternating rounds; medians and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/median.h"
#include "geometry/angles.h"
#include "graphics/graphic_table.h"
#include "render/frame.h"
#include "scene/mode7.h"
#include "video/screen.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/layout.h"
#include "vm/memory.h"
#include "vm/processes.h"

namespace {

uint8_t* make_graphic(int32_t w, int32_t h, int salt)
{
    auto* gr = new uint8_t[64 + static_cast<size_t>(w) * h]();
    std::memcpy(gr + 52, &w, 4);
    std::memcpy(gr + 56, &h, 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) gr[64 + y * w + x] = static_cast<uint8_t>((x ^ y) + salt);
    return gr;
}

}  // namespace

int main()
{
    mem_allocate(0x10000);
    vga_an = 640;
    vga_al = 480;
    alloc_screen_buffers();
    init_regions();
    init_sin_cos();
    init_graphics_table();
    g[0].grf[1000] = make_graphic(1024, 1024, 0);
    g[0].grf[1001] = make_graphic(64, 64, 128);
    // One live process block as the camera.
    iloc_len = 40;
    id_start = id_end = 1001;
    int32_t* cam = mem + id_start;
    cam[layout::self_id] = id_start;
    cam[layout::status] = layout::status_alive;
    int32_t* rec = mem + layout::m7;
    rec[0] = 256;
    rec[1] = id_start;
    rec[2] = 32;
    rec[3] = 64;
    rec[5] = 256;
    // start_mode7(0, 0, 1000, 1001, region 0, horizon 0)
    sp = 0;
    for (const int32_t p : {0, 0, 1000, 1001, 0, 0}) pila[++sp] = p;
    v_function = 54;
    bi_start_mode7();
    if (!im7[0].active) {
        std::printf("mode 7: the plane did not start\n");
        return 1;
    }
    const int rounds = 15, frames = 200;
    std::vector<double> ours, ref;
    std::vector<uint8_t> src(640 * 480, 3);
    volatile unsigned sink = 0;   // keeps the reference copies
    for (int r = 0; r < rounds; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            cam[layout::angle] = (r * frames + i) * 1500;
            cam[layout::x] = 512 + i;
            cam[layout::y] = 512 - i / 2;
            pinta_m7(0);
        }
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            src[i] = static_cast<uint8_t>(i);
            std::memcpy(copia, src.data(), src.size());
            sink = sink + copia[i * 7];
        }
        auto t2 = std::chrono::steady_clock::now();
        ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count() / frames);
        ref.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count() / frames);
    }
    const double o = median(ours), m = median(ref);
    std::printf("mode 7 floor 640x480: %.3f ms/frame (target < 2 ms); memcpy of the frame: %.3f ms; ratio %.1f\n", o, m,
                o / m);
    return o < 2.0 ? 0 : 1;
}
