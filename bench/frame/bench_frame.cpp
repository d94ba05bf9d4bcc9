// An empty frame (complete restore, palette step, presentation) under the
// dummy video driver, at 320 x 200 and 640 x 480, against a plain memcpy of
// the same buffer plus SDL_Flip measured in the same run.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "video/colors.h"
#include "render/frame.h"
#include "run/frame_loop.h"
#include "video/screen.h"
#include "vm/memory.h"

int main()
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("QORA_SKIP_SPLASH", "1", 1);
    SDL_Init(SDL_INIT_VIDEO);
    mem_allocate(0x1000);
    std::memcpy(paleta, system_dac, sizeof paleta);
    const int sizes[][2] = {{320, 200}, {640, 480}};
    for (const auto& s : sizes) {
        vga_an = s[0];
        vga_al = s[1];
        alloc_screen_buffers();
        svmode();
        mem[layout::restore_type] = 1;
        const int frames = 2000;
        activar_paleta = 0;
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            // The palette step as in a game that is not fading (no upload).
            frame_end();
        }
        auto t1 = std::chrono::steady_clock::now();
        SDL_Surface* screen = SDL_GetVideoSurface();
        std::vector<uint8_t> src(static_cast<size_t>(s[0]) * s[1], 3);
        for (int i = 0; i < frames; ++i) {
            std::memcpy(screen->pixels, src.data(), src.size());
            SDL_Flip(screen);
        }
        auto t2 = std::chrono::steady_clock::now();
        const double ours = frames / std::chrono::duration<double>(t1 - t0).count();
        const double ref = frames / std::chrono::duration<double>(t2 - t1).count();
        std::printf("empty frame %dx%d: %.0f fps; memcpy + SDL_Flip: %.0f fps; time ratio %.2f (target <= 1.5)\n",
                    s[0], s[1], ours, ref, ref / ours);
    }
    SDL_Quit();
    return 0;
}
