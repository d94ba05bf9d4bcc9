// Sound built-ins in a scratch directory, with the mixer's real output
// captured through SDL's disk audio driver, and the sample sequence the
// frequency effect must produce worked out from its rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/files_fixture.h"

class AudioFixture : public FilesFixture {
public:
    static constexpr int kBufferValues = 2048;   // 1024 stereo samples of 16 bits
    static constexpr int kFrameValues = 2;       // the device is stereo

    void TearDown() override;

    // Raw 8-bit PCM whose values all differ from silence (128).
    static std::vector<uint8_t> raw_sound(std::size_t count);
    // A WAV file: 16-bit PCM, `channel_count`, `rate`, the given values.
    static std::vector<uint8_t> wav16(int channel_count, uint32_t rate, const std::vector<int16_t>& values);

    // Loads the bytes as the file `name` through load_pcm/wav.
    int32_t load_sound(const std::string& name, const std::vector<uint8_t>& bytes, int32_t loop);
    std::string last_output;   // what the last load_sound printed

    // Reopens the mixer on the disk driver, writing to a file of the scratch
    // directory; `stop_capture` closes it (flushing the file), reopens the
    // dummy driver and returns the 16-bit values written.
    void start_capture();
    std::vector<int16_t> stop_capture();

    // Waits until is_playing_sound(channel) is 0; false after `ms`.
    bool wait_silent(int32_t channel, int ms);
    // Waits until is_playing_song() is 0; false after `ms`.
    bool wait_song_end(int ms);
    // Lets `ms` milliseconds pass; while capturing, also waits (within a
    // generous bound) until the disk driver has written the buffers that
    // many milliseconds stand for at its pace, so a loaded machine that
    // starves the audio thread does not cut a capture short.
    void sleep_ms(int ms);

    // What the effect writes into `buffers` buffers for a sound of these
    // values played at `frequency` (after clamping), scaled by the mixer's
    // volume for game volume `volume`.
    static std::vector<int16_t> predict(const std::vector<int16_t>& values, int32_t frequency, bool loop,
                                        int32_t volume, int buffers);
    // The values of loaded sound `s`.
    static std::vector<int16_t> values_of(int32_t s);

    // The capture from its first non-zero value.
    static std::vector<int16_t> from_first_sound(const std::vector<int16_t>& mix);

private:
    bool capturing_ = false;
    std::uintmax_t captured_at_ = 0;   // bytes of the capture the last sleep_ms waited for
};
