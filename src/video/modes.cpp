/*
 * Writes a fixed list of six modes, sorted, into program memory as width, height and number
 * triples, followed by their count.
 */
#include "video/modes.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "vm/memory.h"

namespace {

struct Mode {
    int32_t width, height, number;
};

bool compare_mode(const Mode& a, const Mode& b)
{
    // Heights here stay below 10000, so width decides first: 320x400 gives 3200400 and precedes
    // 360x240 at 3600240.
    return static_cast<int64_t>(a.width) * 10000 + a.height < static_cast<int64_t>(b.width) * 10000 + b.height;
}

}  // namespace

void detectar_vesa()
{
    std::array<Mode, 6> modes{{{320, 200, 320200}, {320, 240, 320240}, {320, 400, 320400},
                               {360, 240, 360240}, {360, 360, 360360}, {376, 282, 376282}}};
    std::sort(modes.begin(), modes.end(), compare_mode);
    int32_t* cells = mem + layout::video_modes;
    for (size_t i = 0; i < modes.size(); ++i) {
        cells[3 * i] = modes[i].width;
        cells[3 * i + 1] = modes[i].height;
        cells[3 * i + 2] = modes[i].number;
    }
    mem[layout::num_video_modes] = static_cast<int32_t>(modes.size());
}
