/*
 * Drives the sound built-ins from tests and yields two sample sequences to compare: what the mixer
 * wrote to disk and what the frequency rule predicts. A test loads generated bytes, calls
 * start_capture, plays, waits, then calls stop_capture for the written values. The waits go
 * through sleep_ms, which while capturing follows the growth of mix.raw as well as the clock. The
 * capturing_ flag ties these together, and TearDown uses it to end a capture the test left open.
 */
#include "audio/audio_fixture.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <cstring>
#include <cstdlib>
#include <thread>

#include "audio/sound.h"

void AudioFixture::TearDown()
{
    // The capture file lives in scratch, so it is closed and read before the base fixture tears
    // down.
    if (capturing_) stop_capture();
    FilesFixture::TearDown();
}

std::vector<uint8_t> AudioFixture::raw_sound(std::size_t count)
{
    std::vector<uint8_t> out(count);
    // Values run from 150 to 239: i = 12 gives 150 + 84 = 234, and i = 13 wraps to 151.
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(150 + (i * 7) % 90);
    return out;
}

std::vector<uint8_t> AudioFixture::wav16(int channel_count, uint32_t rate, const std::vector<int16_t>& values)
{
    const uint32_t data = static_cast<uint32_t>(values.size() * 2);
    std::vector<uint8_t> w(44);
    // Writes the low n bytes of v at offset at, least significant first, as WAV headers require.
    auto put = [&](std::size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) w[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    std::memcpy(&w[0], "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: four values make 8 data bytes, so 44 here
    // for a 52-byte file.
    put(4, data + 36, 4);
    std::memcpy(&w[8], "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, static_cast<uint32_t>(channel_count), 2);
    put(24, rate, 4);
    put(28, rate * 2 * static_cast<uint32_t>(channel_count), 4);
    put(32, 2 * static_cast<uint32_t>(channel_count), 2);
    put(34, 16, 2);
    std::memcpy(&w[36], "data", 4);
    put(40, data, 4);
    for (const int16_t v : values) {
        w.push_back(static_cast<uint8_t>(v));
        // Going through uint16_t keeps the bit pattern of negatives: -2 is stored as FE FF.
        w.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    return w;
}

int32_t AudioFixture::load_sound(const std::string& name, const std::vector<uint8_t>& bytes, int32_t loop)
{
    write_file(name, bytes);
    testing::internal::CaptureStdout();
    const int32_t s = call("load_pcm", {str(kName, name), loop});
    last_output = testing::internal::GetCapturedStdout();
    return s;
}

void AudioFixture::start_capture()
{
    // SDL picks its driver when audio is initialised, so the mixer must be closed before the
    // variables change and reopened after.
    CloseSound();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (scratch + "/mix.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "3", 1);   // milliseconds per buffer: faster than real time
    testing::internal::CaptureStdout();
    InitSound();
    testing::internal::GetCapturedStdout();
    // Set before the assertions, which return from this function on failure, so TearDown still
    // restores the dummy driver.
    capturing_ = true;
    captured_at_ = 0;
    char name[32] = "";
    ASSERT_TRUE(audio_open) << SDL_GetError();
    ASSERT_NE(SDL_AudioDriverName(name, sizeof name), nullptr);
    ASSERT_STREQ(name, "disk") << "the mixer did not reopen on the disk driver";
}

std::vector<int16_t> AudioFixture::stop_capture()
{
    sound_reset();
    CloseSound();
    capturing_ = false;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing::internal::CaptureStdout();
    InitSound();
    testing::internal::GetCapturedStdout();
    // Read after CloseSound, once the file has been flushed; an odd trailing byte would be dropped
    // by the halving below.
    const std::vector<uint8_t> bytes = read_file(scratch + "/mix.raw");
    std::vector<int16_t> out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return out;
}

namespace {

// Polls `playing` every 5 ms (of mixing, while capturing) for `ms`.
template <typename Playing>
bool wait_for_end(AudioFixture& fixture, int ms, Playing playing)
{
    // Time is counted in nominal 5 ms steps, with the check before each sleep: ms = 10 checks
    // twice, and ms = 0 returns false unchecked.
    for (int t = 0; t < ms; t += 5) {
        if (!playing()) return true;
        fixture.sleep_ms(5);
    }
    return false;
}

}  // namespace

bool AudioFixture::wait_silent(int32_t channel, int ms)
{
    return wait_for_end(*this, ms, [&] { return call("is_playing_sound", {channel}) != 0; });
}

bool AudioFixture::wait_song_end(int ms)
{
    return wait_for_end(*this, ms, [&] { return call("is_playing_song", {}) != 0; });
}

void AudioFixture::sleep_ms(int ms)
{
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (!capturing_) return;
    const auto captured = [&] {
        std::error_code ec;
        const auto n = std::filesystem::file_size(scratch + "/mix.raw", ec);
        return ec ? std::uintmax_t{0} : n;
    };
    // SDL_DISKAUDIODELAY is 3 ms a buffer (start_capture).
    const std::uintmax_t want = captured_at_ + static_cast<std::uintmax_t>(ms / 3) * kBufferValues * 2;
    // Limits the wait if the file stops growing: for 5 ms, one buffer (4096 bytes) is awaited for
    // at most about 650 ms.
    const auto bound = std::chrono::milliseconds(ms * 30 + 500);
    while (captured() < want && std::chrono::steady_clock::now() - start < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // If the file ran ahead, the next call waits for buffers beyond its present size; if time ran
    // out, the shortfall carries over.
    captured_at_ = std::max(captured(), want);
}

std::vector<int16_t> AudioFixture::predict(const std::vector<int16_t>& values, int32_t frequency, bool loop,
                                           int32_t volume, int buffers)
{
    // Frame i of a buffer is the sound's frame p + floor(i * f / 256); a
    // buffer ends when full or where that index reaches the sound's end,
    // and the position moves on by floor(written * f / 256) frames.
    const int64_t f = frequency > 1024 ? 1024 : frequency < 0 ? 0 : frequency;
    const int64_t n = static_cast<int64_t>(values.size()) / kFrameValues;
    const int64_t frames = kBufferValues / kFrameValues;
    // Volume 256 or more leaves values unchanged; 100 gives 50, so a value of 1000 becomes 390.
    const int mix_volume = volume / 2 > 128 ? 128 : volume / 2;
    std::vector<int16_t> out;
    int64_t p = 0;
    bool ended = false;
    for (int b = 0; b < buffers; ++b) {
        std::vector<int16_t> buf(kBufferValues, 0);
        if (!ended) {
            int64_t i = 0;
            // The product is taken before the division, so fractions are not lost: f = 384 reads
            // frames 0, 1, 3, 4. With f = 0 the index stays at p and the sound never ends.
            while (i < frames && p + i * f / 256 < n) {
                for (int v = 0; v < kFrameValues; ++v) {
                    const int16_t x = values[static_cast<std::size_t>((p + i * f / 256) * kFrameValues + v)];
                    buf[static_cast<std::size_t>(i * kFrameValues + v)] = static_cast<int16_t>(x * mix_volume / 128);
                }
                ++i;
            }
            p += i * f / 256;
            if (p >= n) {
                // A loop restarts at the next buffer, and the rest of this one stays zero: 1500
                // frames at f = 256 fill 1024, then 476 followed by silence.
                if (loop) p = 0;
                else ended = true;
            }
        }
        out.insert(out.end(), buf.begin(), buf.end());
    }
    return out;
}

std::vector<int16_t> AudioFixture::values_of(int32_t s)
{
    const int16_t* v = nullptr;
    std::size_t n = 0;
    if (!sound_values(s, &v, &n)) return {};
    return std::vector<int16_t>(v, v + n);
}

std::vector<int16_t> AudioFixture::from_first_sound(const std::vector<int16_t>& mix)
{
    // Zeros at the start of the sound itself are skipped too, so a comparison needs a sound whose
    // first output value is non-zero. An all-zero mix gives an empty result.
    std::size_t i = 0;
    while (i < mix.size() && mix[i] == 0) ++i;
    return std::vector<int16_t>(mix.begin() + static_cast<long>(i), mix.end());
}
