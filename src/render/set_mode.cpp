#include "render/set_mode.h"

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

}  // namespace

// set_mode(width x 1000 + height) -> 0.
void bi_set_mode()
{
    const int32_t n = builtin_params(1)[0];
    vga_an = n / 1000;
    vga_al = n % 1000;
    const int32_t count = mem[layout::num_video_modes];
    for (int32_t i = 0; i < count && i < 32; ++i) {
        const int32_t* m = mem + layout::video_modes + 3 * i;
        if (m[2] == n) {
            vga_an = m[0];
            vga_al = m[1];
            break;
        }
    }
    fade_now(64, 8);
    alloc_screen_buffers();
    if (set_video_mode)
        set_video_mode();
    else
        svmode();
    dacout_speed = 0;
    set_dac(dac);
    stop_planes();
    region[0][0] = 0;
    region[0][1] = vga_an;
    region[0][2] = 0;
    region[0][3] = vga_al;
    start_fade_in();
    builtin_result(1, 0);
}
