// The frequency effect's sample stepping: a sound's frames read at a speed
// (frequency / 256) into an output buffer of whole frames. Every channel of a
// frame is copied together, so a stereo sound keeps its two sides, and at
// speed 1 the output equals the source frame for frame.
#pragma once

#include <cstdint>
#include <cstring>

struct StepResult {
    int32_t written = 0;   // output frames filled from the sound
    int32_t advance = 0;   // frames the play position moves on
};

// Fills output frames 0.. of `out` (room for `out_frames` frames of
// `frame_values` values) from frame `pos` of `src` (`src_frames` frames) onward,
// the source index growing by `speed` per output frame (summed in single
// precision and truncated, as the position's advance). Stops at the end of
// the sound; the frames not filled are set to silence.
inline StepResult step_frames(const int16_t* src, int32_t src_frames, int32_t pos, float speed, int16_t* out,
                              int32_t out_frames, int frame_values)
{
    StepResult r;
    float t = 0.0f;
    if (src && pos >= 0 && pos < src_frames) {
        for (; r.written < out_frames; ++r.written) {
            const int32_t k = pos + static_cast<int32_t>(t);
            if (k >= src_frames) break;
            std::memcpy(out + static_cast<int64_t>(r.written) * frame_values, src + static_cast<int64_t>(k) * frame_values,
                        sizeof(int16_t) * static_cast<std::size_t>(frame_values));
            t += speed;
        }
    }
    r.advance = static_cast<int32_t>(t);
    if (r.written < out_frames)
        std::memset(out + static_cast<int64_t>(r.written) * frame_values, 0,
                    sizeof(int16_t) * static_cast<std::size_t>(out_frames - r.written) * static_cast<std::size_t>(frame_values));
    return r;
}
