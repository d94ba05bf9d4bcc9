// The frequency effect's cost. Eight channels play looping sounds at eight
// different frequencies through the effect; the reference is the mixer
// mixing the same eight sounds without it. The mixer runs on SDL's disk
// driver writing to /dev/null with no pause between buffers, so its thread
// mixes as fast as it can; a post-mix callback counts the buffers. Turns
// alternate (effect, plain, effect, ...) and medians are quoted: the figure
// is microseconds of mixer-thread time per 1024-sample buffer.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "common/median.h"
#include "audio/sound.h"

namespace {

std::atomic<long> buffers{0};

void count_buffer(void*, Uint8*, int)
{
    buffers.fetch_add(1, std::memory_order_relaxed);
}

// Microseconds per buffer over `ms` of mixing.
double measure(int ms)
{
    buffers.store(0);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    const long n = buffers.load();
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    return n > 0 ? us / static_cast<double>(n) : 0.0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
    const int turn_ms = 300;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    InitSound();   // prints the mixer's decoders first
    std::FILE* out = stdout;
    if (!audio_open) {
        std::fprintf(out, "bench_audio: the mixer did not open: %s\n", SDL_GetError());
        return 1;
    }
    // Eight sounds of one second of raw PCM each.
    std::vector<uint8_t> raw(11025);
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(128 + 60 * ((i / 25) % 2) - 30);
    int sound[8];
    for (int& s : sound) s = LoadSound(raw.data(), raw.size(), 1);
    Mix_SetPostMix(count_buffer, nullptr);
    const int freqs[8] = {64, 200, 256, 300, 450, 512, 777, 1024};
    std::vector<double> effect, plain;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < 8; ++i) PlaySound(sound[i], 256, freqs[i]);
        effect.push_back(measure(turn_ms));
        Mix_HaltChannel(-1);
        for (int i = 0; i < 8; ++i) Mix_PlayChannelTimed(i, sonido[sound[i]].chunk, -1, -1);
        plain.push_back(measure(turn_ms));
        Mix_HaltChannel(-1);
    }
    Mix_SetPostMix(nullptr, nullptr);
    const double e = median(effect), p = median(plain);
    std::fprintf(out, "audio: 8 channels, 1024-sample buffers, median of %d turns of %d ms each\n", rounds, turn_ms);
    std::fprintf(out, "  with the frequency effect   %8.2f us per buffer\n", e);
    std::fprintf(out, "  plain mix (reference)       %8.2f us per buffer\n", p);
    std::fprintf(out, "  ratio                       %8.2f (effect / plain)\n", p > 0 ? e / p : 0.0);
    sound_reset();
    CloseSound();
    return 0;
}
