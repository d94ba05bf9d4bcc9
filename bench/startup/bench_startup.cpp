// Building the translucency table against one full 256 x 256 brute-force
// nearest-colour search, measured in the same run, in turns (table, search,
// table, search, ...), medians of each. (The time from process start to the
// first frame is measured by bench/startup/run.)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/median.h"
#include "video/colors.h"
#include "video/screen.h"

namespace {

uint8_t brute[65536];

void brute_force_search()
{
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

template <class F>
double time_ms(F f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main()
{
    std::memcpy(paleta, system_dac, sizeof paleta);
    alloc_ghost();
    const int rounds = 21;
    std::vector<double> ours, ref;
    for (int i = 0; i < rounds; ++i) {
        ours.push_back(time_ms([] {
            init_ghost();
            crear_ghost();
        }));
        ref.push_back(time_ms(brute_force_search));
    }
    const double o = median(ours), r = median(ref);
    std::printf("translucency table: %.3f ms; brute-force 256 x 256 search: %.3f ms; ratio %.3f (target < 0.1);"
                " medians of %d turns [%d]\n", o, r, o / r, rounds, brute[12345]);
    return 0;
}
