// Fuzz target: sound and song file bytes on their way into the mixer. Each
// input is loaded as a sound (raw PCM wrapped into a WAV image, or a WAV
// checked and converted by the mixer), played for a buffer through the
// frequency effect and unloaded; then loaded as a song and unloaded. The
// wrapping must keep the bytes unchanged behind a 44-byte header, and no
// input may make anything read or write outside its buffers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/wav.h"
#include "audio/sound.h"
#include "fuzz_support.h"

// The mixer's MIDI loader leaves a small block behind when it refuses a
// file; that leak is the library's own and is not reported here (leaks of
// blocks this run-time allocates still are).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libSDL_mixer-1.2.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_init();
    InitSound();
    // The wrapping itself.
    std::vector<uint8_t> image(size + wav_work_slack);
    const int r = pcm2wav(data, size, image.data(), image.size());
    if (r == 0 && (std::memcmp(image.data(), "RIFF", 4) != 0 ||
                   (size > 0 && std::memcmp(image.data() + wav_header_size, data, size) != 0)))
        std::abort();
    if (r == 1 && !_IsWAV(data, size)) std::abort();
    // Loading, one buffer of the effect at a few speeds, unloading.
    const int s = LoadSound(data, size, size > 0 ? data[0] & 1 : 0);
    if (s >= 0) {
        fuzz_reached();
        const int16_t* values = nullptr;
        std::size_t count = 0;
        if (!sound_values(s, &values, &count)) std::abort();
        Channel& c = channels[channel_room - 1];   // an entry the mixer's thread does not use
        c.sound.store(s);
        int16_t buffer[512];
        for (const int32_t f : {8, 256, 777, 5000}) {
            c.freq.store(f);
            c.pos.store(0);
            c.done.store(0);
            freqEffect(channel_room - 1, buffer, sizeof buffer, nullptr);
            // At its own speed the buffer is the sound's first values, whole
            // frames of them, then silence.
            if (f == 256 && mixer_frame_values.load() > 0) {
                const std::size_t width = static_cast<std::size_t>(mixer_frame_values.load());
                const std::size_t n = std::min<std::size_t>(count / width * width, 512);
                if (std::memcmp(buffer, values, n * 2) != 0) std::abort();
                for (std::size_t i = n; i < 512; ++i)
                    if (buffer[i] != 0) std::abort();
            }
        }
        c.sound.store(-1);
        UnloadSound(s);
    }
    const int song = LoadSong(data, size, 0);
    if (song >= 0) {
        fuzz_reached();
        UnloadSong(song);
    }
    return 0;
}
