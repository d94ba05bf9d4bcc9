// Building the translucency table against one full 256 x 256 brute-force
// nearest-colour search, measured in the same run. (The time from process
// start to the first frame is measured by bench/startup/run.)
#include <chrono>
#include <cstdio>
#include <cstring>

#include "render/colors.h"
#include "render/v.h"

static uint8_t brute[65536];

int main()
{
    std::memcpy(paleta, system_dac, sizeof paleta);
    alloc_ghost();
    const int rounds = 20;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        init_ghost();
        crear_ghost();
    }
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d) {
                const int r = (paleta[3 * s] + paleta[3 * d]) >> 1, g = (paleta[3 * s + 1] + paleta[3 * d + 1]) >> 1,
                          b = (paleta[3 * s + 2] + paleta[3 * d + 2]) >> 1;
                int best = 1 << 30, found = 0;
                for (int c = 0; c < 256; ++c) {
                    const int dr = r - paleta[3 * c], dg = g - paleta[3 * c + 1], db = b - paleta[3 * c + 2];
                    const int dist = dr * dr + dg * dg + db * db;
                    if (dist < best) best = dist, found = c;
                }
                brute[s * 256 + d] = static_cast<uint8_t>(found);
            }
    }
    auto t2 = std::chrono::steady_clock::now();
    const double ours = std::chrono::duration<double, std::milli>(t1 - t0).count() / rounds;
    const double ref = std::chrono::duration<double, std::milli>(t2 - t1).count() / rounds;
    std::printf("translucency table: %.3f ms; brute-force 256 x 256 search: %.3f ms; ratio %.3f (target < 0.1)"
                " [%d]\n", ours, ref, ours / ref, brute[12345]);
    return 0;
}
