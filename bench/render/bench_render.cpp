// The sprite rasterizer and the frame composition, each beside a reference
// timed in the same run, taking turns (ours, the reference, ours, ...), with
// the median of the rounds quoted:
//   1. opaque 32 x 32 sprites at random positions (some clipped) on a
//      320 x 200 8-bit target, unscaled path, against SDL 1.2's colour-key
//      SDL_BlitSurface between 8-bit surfaces (and with RLE acceleration);
//   2. the same sprite turned 30 degrees at 150 %, against SDL_gfx's
//      rotozoomSurface plus a colour-key blit of its result; our path must
//      not allocate (every malloc of the drawing loop is counted);
//   3. whole frames of 0, 1,000 and 10,000 moving screen processes with
//      16 x 16 graphics at 320 x 200 (restore, draw order, drawing, the
//      registration for the next restore), beside a memcpy of the screen.
//   bench_render [rounds]
#include <SDL.h>
#include <SDL_rotozoom.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "common/median.h"
#include "graphics/graphic_table.h"
#include "render/frame.h"
#include "render/sprite.h"
#include "run/reset.h"
#include "video/colors.h"
#include "video/screen.h"
#include "vm/layout.h"
#include "vm/memory.h"
#include "vm/processes.h"

// Every malloc of this program is counted while `counting` is set.
namespace {
bool counting = false;
long mallocs = 0;
}  // namespace
extern "C" void* __libc_malloc(size_t);
extern "C" void* malloc(size_t n)
{
    if (counting) ++mallocs;
    return __libc_malloc(n);
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kW = 320, kH = 200;

double seconds_since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A 32 x 32 (or any) sprite of random colours 1..255 with a quarter of its
// pixels transparent.
std::vector<uint8_t> sprite_pixels(int w, int h, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> p(static_cast<size_t>(w * h));
    for (uint8_t& v : p) v = gen() % 4 == 0 ? 0 : static_cast<uint8_t>(1 + gen() % 255);
    return p;
}

SDL_Surface* surface_of(const std::vector<uint8_t>& pix, int w, int h)
{
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {static_cast<Uint8>(i), static_cast<Uint8>(255 - i), static_cast<Uint8>(i * 7), 0};
    SDL_SetColors(s, colours, 0, 256);
    SDL_LockSurface(s);
    for (int y = 0; y < h; ++y) std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, &pix[static_cast<size_t>(y * w)], static_cast<size_t>(w));
    SDL_UnlockSurface(s);
    return s;
}

struct Spot {
    int32_t x, y;
};
// Positions of the sprite's centre: most inside, about one in six crossing
// an edge of the screen.
std::vector<Spot> spots(int n, int margin, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::vector<Spot> v(static_cast<size_t>(n));
    for (Spot& s : v) s = {static_cast<int32_t>(gen() % (kW + 2 * margin)) - margin, static_cast<int32_t>(gen() % (kH + 2 * margin)) - margin};
    return v;
}

void clip_whole(uint8_t* target)
{
    copia = target;
    vga_an = kW;
    vga_al = kH;
    clipx0 = clipy0 = 0;
    clipx1 = kW;
    clipy1 = kH;
}

void unscaled_vs_sdl(int rounds)
{
    const std::vector<uint8_t> pix = sprite_pixels(32, 32, 7);
    const std::vector<Spot> where = spots(20000, 12, 11);
    std::vector<uint8_t> ours(kW * kH);
    // The target has the sprite's palette, so SDL copies the indexes as
    // they are (no colour mapping), as the rasterizer does.
    SDL_Surface* dst = surface_of(std::vector<uint8_t>(kW * kH), kW, kH);
    SDL_Surface* key = surface_of(pix, 32, 32);
    SDL_SetColorKey(key, SDL_SRCCOLORKEY, 0);
    SDL_Surface* rle = surface_of(pix, 32, 32);
    SDL_SetColorKey(rle, SDL_SRCCOLORKEY | SDL_RLEACCEL, 0);
    std::vector<double> a, b, c;
    for (int r = 0; r < rounds; ++r) {
        clip_whole(ours.data());
        auto t0 = Clock::now();
        for (const Spot& s : where) sp_draw(pix.data(), s.x, s.y, 32, 32, 16, 16, 0, 100, 0);
        a.push_back(where.size() / seconds_since(t0));
        for (SDL_Surface* src : {key, rle}) {
            t0 = Clock::now();
            for (const Spot& s : where) {
                SDL_Rect d = {static_cast<Sint16>(s.x - 16), static_cast<Sint16>(s.y - 16), 32, 32};
                SDL_BlitSurface(src, nullptr, dst, &d);
            }
            (src == key ? b : c).push_back(where.size() / seconds_since(t0));
        }
    }
    // Both drew the same picture.
    SDL_LockSurface(dst);
    int differ = 0;
    for (int y = 0; y < kH; ++y) differ += std::memcmp(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch, &ours[static_cast<size_t>(y * kW)], kW) != 0;
    SDL_UnlockSurface(dst);
    std::printf("opaque 32x32, unscaled: %.2f M sprites/s; SDL colour-key blit %.2f M/s (ratio %.2f, target >= 2); "
                "with RLE %.2f M/s (ratio %.2f)%s\n",
                median(a) / 1e6, median(b) / 1e6, median(a) / median(b), median(c) / 1e6, median(a) / median(c),
                differ ? "  [PICTURES DIFFER]" : "");
    SDL_FreeSurface(key);
    SDL_FreeSurface(rle);
    SDL_FreeSurface(dst);
}

void rotated_vs_gfx(int rounds)
{
    const std::vector<uint8_t> pix = sprite_pixels(32, 32, 7);
    const std::vector<Spot> where = spots(4000, 24, 13);
    std::vector<uint8_t> ours(kW * kH);
    SDL_Surface* dst = surface_of(std::vector<uint8_t>(kW * kH), kW, kH);
    SDL_Surface* src = surface_of(pix, 32, 32);
    std::vector<double> a, b;
    long allocations = 0;
    for (int r = 0; r < rounds; ++r) {
        clip_whole(ours.data());
        mallocs = 0;
        counting = true;
        auto t0 = Clock::now();
        for (const Spot& s : where) sp_draw(pix.data(), s.x, s.y, 32, 32, 16, 16, 30000, 150, 0);
        const double took = seconds_since(t0);
        counting = false;
        a.push_back(where.size() / took);
        allocations += mallocs;
        t0 = Clock::now();
        for (const Spot& s : where) {
            SDL_Surface* turned = rotozoomSurface(src, 30.0, 1.5, SMOOTHING_OFF);
            SDL_SetColorKey(turned, SDL_SRCCOLORKEY, 0);
            SDL_Rect d = {static_cast<Sint16>(s.x - turned->w / 2), static_cast<Sint16>(s.y - turned->h / 2), 0, 0};
            SDL_BlitSurface(turned, nullptr, dst, &d);
            SDL_FreeSurface(turned);
        }
        b.push_back(where.size() / seconds_since(t0));
    }
    std::printf("30 degrees at 150 %%: %.3f M sprites/s; rotozoomSurface + blit %.3f M/s (ratio %.1f, target >= 30); "
                "allocations in %zu draws: %ld\n",
                median(a) / 1e6, median(b) / 1e6, median(a) / median(b), where.size() * static_cast<size_t>(rounds),
                allocations);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

// Frames of `n` live screen processes after the main one (which draws
// nothing), each with a 16 x 16 graphic, moving a little between frames.
void frames(int rounds)
{
    reset_subsystems();
    constexpr int32_t kBlock = 48, kMax = 10000;
    imem_max = 0x10000 + (kMax + 2) * kBlock;
    if (!mem_allocate(imem_max + layout::after_image + layout::filenames_bytes / 4)) {
        std::fprintf(stderr, "bench_render: no memory\n");
        std::exit(1);
    }
    init_graphics_table();
    std::memcpy(paleta, system_dac, sizeof paleta);
    vga_an = kW;
    vga_al = kH;
    alloc_screen_buffers();
    init_regions();
    // Graphic 1 of file 0: a 16 x 16 graphic block laid out as the table
    // keeps one (header from offset 52, pixels from 64).
    const std::vector<uint8_t> pix = sprite_pixels(16, 16, 5);
    std::vector<uint8_t> block(64 + pix.size(), 0);
    const int32_t side = 16, none = 0;
    std::memcpy(&block[52], &side, 4);
    std::memcpy(&block[56], &side, 4);
    std::memcpy(&block[60], &none, 4);
    std::memcpy(&block[64], pix.data(), pix.size());
    g[0].grf[1] = block.data();

    iloc_len = kBlock;
    id_start = 0x10000;
    mem[layout::restore_type] = 0;   // partial restore: the common setting
    mem[layout::dump_type] = 1;
    std::mt19937 gen(3);
    const auto set_up = [&](int n) {
        id_end = id_start + n * kBlock;   // the main process, then n more
        for (int32_t q = id_start; q <= id_end; q += kBlock) {
            std::memset(mem + q, 0, kBlock * 4);
            mem[q + layout::self_id] = q;
            mem[q + layout::status] = layout::status_alive;
            mem[q + layout::graphic] = q == id_start ? 0 : 1;
            mem[q + layout::size] = 100;
            mem[q + layout::x] = static_cast<int32_t>(gen() % (kW + 16)) - 8;
            mem[q + layout::y] = static_cast<int32_t>(gen() % (kH + 16)) - 8;
            mem[q + layout::z] = static_cast<int32_t>(gen() % 64);
            mem[q + layout::box_x1] = -1;
        }
        processes = n + 1;
    };
    const auto move = [&]() {
        for (int32_t q = id_start + kBlock; q <= id_end; q += kBlock) {
            mem[q + layout::x] += (q / kBlock) % 3 - 1;
            mem[q + layout::y] += (q / kBlock) % 5 - 2;
            if (mem[q + layout::x] < -8 || mem[q + layout::x] > kW + 8) mem[q + layout::x] = kW / 2;
            if (mem[q + layout::y] < -8 || mem[q + layout::y] > kH + 8) mem[q + layout::y] = kH / 2;
        }
    };
    std::vector<uint8_t> shown(kW * kH);
    double per_sprite_1k = 0;
    for (const int n : {0, 1000, 10000}) {
        set_up(n);
        old_restore_type = 0;
        std::vector<double> ours, ref;
        for (int r = 0; r < rounds; ++r) {
            const int kFrames = 20;
            auto t0 = Clock::now();
            for (int f = 0; f < kFrames; ++f) {
                move();
                compose_frame();
                register_drawn_areas();
            }
            ours.push_back(seconds_since(t0) / kFrames);
            t0 = Clock::now();
            for (int f = 0; f < kFrames; ++f) {
                std::memcpy(shown.data(), copia, shown.size());
                asm volatile("" : : "r"(shown.data()) : "memory");
            }
            ref.push_back(seconds_since(t0) / kFrames);
        }
        const double ms = median(ours) * 1e3;
        if (n == 1000) per_sprite_1k = ms / n;
        std::printf("frame of %5d processes (16x16, 320x200, partial restore): %7.3f ms%s; memcpy of the screen %.4f ms",
                    n, ms, n == 10000 ? " (target < 16 ms)" : "", median(ref) * 1e3);
        if (n == 10000 && per_sprite_1k > 0) std::printf("; per process %.2f us (at 1,000: %.2f us)", ms / n * 1e3, per_sprite_1k * 1e3);
        std::printf("\n");
    }
    g[0].grf[1] = nullptr;
    mem_release();
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_Init(SDL_INIT_VIDEO);
    std::printf("rounds: %d (medians)\n", rounds);
    unscaled_vs_sdl(rounds);
    rotated_vs_gfx(rounds);
    copia = nullptr;   // the target was a vector of these benchmarks, not the screen's
    frames(rounds);
    SDL_Quit();
    return 0;
}
