// The browser build's mixer. The page's SDL has no channel effects and keeps
// no sound data of its own, so the eight channels are mixed here, in the
// audio device's callback (SDL_OpenAudio: 44100 Hz, signed 16-bit stereo,
// 1024-frame buffers), the way the desktop's mixer does it: each channel
// takes its piece of the buffer as the mixer walks through its sound (the
// sound looping for ever), the frequency effect replaces that piece by the
// sound stepped at the channel's speed (freqEffect, the desktop's own), and
// the piece is
// added to the output at the channel's volume (volume / 2, at most 128, out
// of 128), clipped to 16 bits. Songs go to the browser's own decoder through
// the page's SDL music calls.
//
// The callback runs on the page's one thread, between frames, so the
// channel entries need no lock here.
#include "audio/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/wav.h"
#include "vm/budget.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kFrameBytes = 2 * kChannels;
constexpr int kMixerChannels = 8;
constexpr int kMaxVolume = 128;

constexpr auto relaxed = std::memory_order_relaxed;

bool sound_started = false;

// What the mixer itself keeps per channel: whether it plays, and where its
// own walk through the sound is (bytes left in the current pass).
struct MixerChannel {
    bool playing = false;
    uint32_t left = 0;
    int volume = kMaxVolume;   // 0..128
};
MixerChannel mixer[kMixerChannels];
std::vector<int16_t> piece;   // one channel's part of a buffer

bool channel_ok(int32_t channel)
{
    return audio_open && channel >= 0 && channel < mixer_channels;
}

void clear_channel(Channel& c, int32_t number)
{
    c.freq.store(256, relaxed);
    c.volume.store(0, relaxed);
    c.channel.store(number, relaxed);
    c.sound.store(-1, relaxed);
    c.pos.store(0, relaxed);
    c.done.store(0, relaxed);
}

void halt(int ch)
{
    mixer[ch].playing = false;
    mixer[ch].left = 0;
    channels[ch].done.store(0, relaxed);
}

void halt_done_channels()
{
    for (int ch = 0; ch < mixer_channels; ++ch)
        if (channels[ch].done.load(relaxed)) halt(ch);
}

// Adds `bytes` bytes of `src` to `dst` at `volume` out of 128.
void mix_into(int16_t* dst, const int16_t* src, int bytes, int volume)
{
    if (volume == 0) return;
    for (int i = 0; i < bytes / 2; ++i) {
        const int v = dst[i] + src[i] * volume / kMaxVolume;
        dst[i] = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
    }
}

void mix_channel(int ch, uint8_t* stream, int len)
{
    MixerChannel& m = mixer[ch];
    const int32_t s = channels[ch].sound.load(relaxed);
    const Mix_Chunk* chunk = s >= 0 && s < sound_slots ? sonido[s].chunk : nullptr;
    if (!m.playing || !chunk || chunk->alen == 0) return;
    if (piece.size() < static_cast<std::size_t>(len / 2)) piece.resize(static_cast<std::size_t>(len / 2));
    int index = 0;
    while (index < len) {
        if (m.left == 0) m.left = chunk->alen;   // the sound loops for ever
        int part = len - index;
        if (static_cast<uint32_t>(part) > m.left) part = static_cast<int>(m.left);
        freqEffect(ch, piece.data(), part, nullptr);
        mix_into(reinterpret_cast<int16_t*>(stream + index), piece.data(), part, m.volume);
        m.left -= static_cast<uint32_t>(part);
        index += part;
    }
}

// QORA_WEB_AUDIO_DUMP=FILE (tests only; off by default): every buffer the
// device gets is also appended to FILE, as the desktop's disk audio driver
// writes it.
std::FILE* dump = nullptr;

void audio_callback(void*, uint8_t* stream, int len)
{
    std::memset(stream, 0, static_cast<std::size_t>(len));
    for (int ch = 0; ch < mixer_channels; ++ch) mix_channel(ch, stream, len);
    if (dump) {
        std::fwrite(stream, 1, static_cast<std::size_t>(len), dump);
        std::fflush(dump);
    }
}

// A WAV sound (8-bit unsigned or 16-bit signed PCM, any rate, one or more
// channels) as 44100 Hz 16-bit stereo frames: each output frame takes the
// source frame under it; a mono sound plays on both sides.
Mix_Chunk* convert(const uint8_t* bytes, std::size_t length, const char** refusal)
{
    WavInfo info;
    if (wav_blocks(bytes, length, &info) != 0) {
        *refusal = "damaged WAV";
        return nullptr;
    }
    if (info.format != 1 || (info.bits != 8 && info.bits != 16)) {
        *refusal = "only 8-bit and 16-bit PCM sounds play in the browser";
        load_refusal = *refusal;
        return nullptr;
    }
    const uint64_t sample_bytes = info.bits / 8;
    const uint64_t in_frames = info.data_bytes / (sample_bytes * info.channels);
    const uint64_t out_frames = (in_frames * kRate + info.rate - 1) / info.rate;
    if (out_frames * kFrameBytes > sound_converted_limit) {
        *refusal = "sound too long";
        return nullptr;
    }
    const uint8_t* data = bytes + info.data_size_at + 4;
    auto sample = [&](uint64_t frame, uint32_t side) -> int16_t {
        const uint64_t at = (frame * info.channels + (side < info.channels ? side : 0)) * sample_bytes;
        if (sample_bytes == 1) return static_cast<int16_t>((data[at] - 128) * 256);
        return static_cast<int16_t>(data[at] | data[at + 1] << 8);
    };
    auto* chunk = static_cast<Mix_Chunk*>(std::calloc(1, sizeof(Mix_Chunk)));
    auto* frames = static_cast<int16_t*>(std::malloc(out_frames ? out_frames * kFrameBytes : 1));
    if (!chunk || !frames) {
        std::free(chunk);
        std::free(frames);
        *refusal = "out of memory";
        return nullptr;
    }
    for (uint64_t j = 0; j < out_frames; ++j) {
        const uint64_t k = j * info.rate / kRate;
        frames[2 * j] = sample(k, 0);
        frames[2 * j + 1] = sample(k, 1);
    }
    chunk->allocated = 1;
    chunk->abuf = reinterpret_cast<uint8_t*>(frames);
    chunk->alen = static_cast<uint32_t>(out_frames * kFrameBytes);
    chunk->volume = kMaxVolume;
    return chunk;
}

void free_chunk(Mix_Chunk* chunk)
{
    if (!chunk) return;
    std::free(chunk->abuf);
    std::free(chunk);
}

}  // namespace

void InitSound()
{
    if (sound_started) return;
    sound_started = true;
    for (int ch = 0; ch < channel_room; ++ch) clear_channel(channels[ch], ch);
    Mix_Init(0);
    if (const char* name = std::getenv("QORA_WEB_AUDIO_DUMP"); name && *name && !dump) dump = std::fopen(name, "wb");
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16LSB;
    want.channels = kChannels;
    want.samples = 1024;
    want.callback = audio_callback;
    if (SDL_OpenAudio(&want, nullptr) != 0) {
        std::fprintf(stderr, "Unable to initialize audio: %s\n", SDL_GetError());
    } else {
        // The page's music goes through the same audio context.
        Mix_OpenAudio(kRate, AUDIO_S16LSB, kChannels, 1024);
        audio_open = true;
        mixer_channels = kMixerChannels;
        mixer_frame_values.store(kChannels, relaxed);
        SDL_PauseAudio(0);
    }
    // The browser decodes the songs: these are the formats it takes.
    std::printf("FLAC MP3 OGG \n");
}

void StopSound()
{
    if (!audio_open) return;
    for (int ch = 0; ch < kMixerChannels; ++ch) halt(ch);
    Mix_HaltMusic();
}

// The page's mixer runs between frames on the page's one thread: nothing
// to hold at the end.
void hold_mixer_at_exit() {}

void CloseSound()
{
    if (audio_open) {
        StopSound();
        SDL_CloseAudio();
    }
    audio_open = false;
    mixer_channels = 0;
    mixer_frame_values.store(0, relaxed);
    sound_started = false;
}

void sound_reset()
{
    for (int s = 0; s < sound_slots; ++s) UnloadSound(s);
    for (int s = 0; s < song_slots; ++s) UnloadSong(s);
    for (int ch = 0; ch < kMixerChannels; ++ch) {
        halt(ch);
        mixer[ch].volume = kMaxVolume;
    }
    for (Sonido& s : sonido) s = Sonido{};
    for (Cancion& c : cancion) c = Cancion{};
    for (int ch = 0; ch < channel_room; ++ch) clear_channel(channels[ch], ch);
}

int LoadSound(const uint8_t* bytes, std::size_t length, int32_t loop)
{
    load_refusal.clear();
    if (compressed_audio_kind(bytes, length)) {
        // The page's SDL decodes such audio only as music.
        load_refusal = "compressed audio plays only as a song in the browser";
        std::printf("Mix_LoadWAV: %s\n", load_refusal.c_str());
        return -1;
    }
    int slot = 0;
    while (slot < sound_slots && sonido[slot].used) ++slot;
    if (slot == sound_slots) return -1;
    if (length > static_cast<std::size_t>(sound_file_limit)) return -1;
    const std::size_t capacity = length + wav_work_slack;
    uint8_t* work = static_cast<uint8_t*>(std::calloc(capacity, 1));
    if (!work) return -1;
    const int r = pcm2wav(bytes, length, work, capacity);
    if (r > 1) {
        std::printf("failed: err %d\n", r);
        std::free(work);
        return -1;
    }
    if (r == 1) {
        std::memcpy(work, bytes, length);
        wav_cut_data(work, length);
    }
    // 24- and 32-bit and float samples are taken as 16-bit PCM.
    std::vector<uint8_t> wide;
    const bool widened = r == 1 && wav_to_pcm16(work, length, &wide);
    const uint8_t* image = widened ? wide.data() : work;
    const std::size_t image_len = widened ? wide.size() : r == 1 ? length : length + wav_header_size;
    const char* refusal = audio_open ? wav_sound_refusal(image, image_len) : "sound is off";
    Mix_Chunk* chunk = refusal ? nullptr : convert(image, image_len, &refusal);
    std::free(work);
    if (!chunk) {
        std::printf("Mix_LoadWAV: %s\n", refusal);
        return -1;
    }
    sonido[slot].used = 1;
    sonido[slot].chunk = chunk;
    sonido[slot].loop = static_cast<uint8_t>(loop);
    return slot;
}

void UnloadSound(int32_t sound)
{
    if (sound < 0 || sound >= sound_slots || !sonido[sound].chunk) return;
    for (int ch = 0; ch < mixer_channels; ++ch) {
        if (channels[ch].sound.load(relaxed) != sound) continue;
        halt(ch);
        channels[ch].sound.store(-1, relaxed);
    }
    free_chunk(sonido[sound].chunk);
    sonido[sound] = Sonido{};
}

int PlaySound(int32_t sound, int32_t volume, int32_t frequency)
{
    if (!audio_open || sound < 0 || sound >= sound_slots || !sonido[sound].chunk) return -1;
    halt_done_channels();
    int ch = 0;
    while (ch < mixer_channels && mixer[ch].playing) ++ch;
    if (ch == mixer_channels) return -1;
    Channel& c = channels[ch];
    c.pos.store(0, relaxed);
    c.freq.store(frequency, relaxed);
    c.volume.store(volume, relaxed);
    c.sound.store(sound, relaxed);
    c.channel.store(ch, relaxed);
    c.done.store(0, relaxed);
    mixer[ch].volume = volume / 2 > kMaxVolume ? kMaxVolume : volume / 2;
    mixer[ch].left = sonido[sound].chunk->alen;
    mixer[ch].playing = true;
    return ch;
}

void StopSound(int32_t channel)
{
    if (!channel_ok(channel)) return;
    halt(channel);
}

void ChangeSound(int32_t channel, int32_t volume, int32_t frequency)
{
    if (!channel_ok(channel)) return;
    channels[channel].freq.store(frequency, relaxed);
    channels[channel].volume.store(volume, relaxed);
    mixer[channel].volume = volume / 2 > kMaxVolume ? kMaxVolume : volume / 2;
}

int IsPlayingSound(int32_t channel)
{
    if (!audio_open || (channel != -1 && !channel_ok(channel))) return 0;
    halt_done_channels();
    if (channel != -1) return mixer[channel].playing ? 1 : 0;
    int n = 0;
    for (int ch = 0; ch < mixer_channels; ++ch) n += mixer[ch].playing;
    return n;
}

int LoadSong(const uint8_t* bytes, std::size_t length, int32_t loop)
{
    load_refusal.clear();
    if (!audio_open) {
        std::printf("Mix_LoadMUS: sound is off\n");
        return -1;
    }
    if (length > static_cast<std::size_t>(sound_file_limit)) return -1;
    if (const char* refusal = wav_song_refusal(bytes, length)) {
        std::printf("Mix_LoadMUS: %s\n", refusal);
        return -1;
    }
    // The browser decodes the song in the background: a song it cannot read
    // stays silent.
    return store_song(bytes, length, loop);
}

void UnloadSong(int32_t song)
{
    if (song < 0 || song >= song_slots || !cancion[song].bytes) return;
    Cancion& c = cancion[song];
    if (c.music) Mix_FreeMusic(c.music);
    if (c.rw) SDL_FreeRW(c.rw);
    budget_remove(c.bytes);
    std::free(c.bytes);
    c = Cancion{};
}
