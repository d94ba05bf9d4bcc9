/*
 * Turns one packed number into a screen size and applies it. The new width and height go into the
 * shared vga_an and vga_al first, because the calls and region values after them depend on the
 * size. A refused size returns the same 0 and leaves the screen untouched.
 */
#include "render/set_mode.h"

#include <cstdio>

#include "render/frame.h"
#include "video/colors.h"
#include "video/screen.h"
#include "vm/builtin_args.h"
#include "vm/memory.h"

void (*stop_scroll_plane)(int) = nullptr;
void (*stop_mode7_plane)(int) = nullptr;

namespace {

void stop_planes()
{
    for (int i = 0; i < 10; ++i) {
        if (stop_scroll_plane) stop_scroll_plane(i);
        if (stop_mode7_plane) stop_mode7_plane(i);
    }
}

// The last mode number refused, so a game that asks for the same size
// every frame is told once.
int64_t last_refused = INT64_MIN;

}  // namespace

void reset_set_mode()
{
    last_refused = INT64_MIN;
}

bool screen_size_supported(int32_t w, int32_t h)
{
    return w >= 1 && h >= 1 && w <= kMaxScreenWidth && h <= kScanRows &&
           static_cast<int64_t>(w) * h <= kMaxScreenPixels;
}

// set_mode(width x 1000 + height) -> 0.
void bi_set_mode()
{
    const int32_t n = builtin_params(1)[0];
    // 640480 splits into 640 and 480. The remainder stays below 1000, so a taller mode needs a
    // table entry, whose third value is matched against the whole number.
    int32_t w = n / 1000;
    int32_t h = n % 1000;
    const int32_t count = mem[layout::num_video_modes];
    for (int32_t i = 0; i < count && i < 32; ++i) {
        const int32_t* m = mem + layout::video_modes + 3 * i;
        if (m[2] == n) {
            w = m[0];
            h = m[1];
            break;
        }
    }
    if (!screen_size_supported(w, h)) {
        if (last_refused != n)
            std::fprintf(stderr, "qora: set_mode(%d): unsupported screen size %d x %d; the screen stays %d x %d\n", n, w,
                         h, vga_an, vga_al);
        last_refused = n;
        builtin_result(1, 0);
        return;
    }
    vga_an = w;
    vga_al = h;
    fade_now(64, 8);
    alloc_screen_buffers();
    if (set_video_mode)
        set_video_mode();
    else
        svmode();
    dacout_speed = 0;
    set_dac(dac);
    stop_planes();
    // Region 0 follows the new screen; the other regions keep their bounds.
    region[0][0] = 0;
    region[0][1] = vga_an;
    region[0][2] = 0;
    region[0][3] = vga_al;
    start_fade_in();
    builtin_result(1, 0);
}
