#include "audio/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/wav.h"
#include "files/fileio.h"
#include "files/lookup.h"
#include "files/dos_names.h"
#include "files/packfile.h"
#include "vm/budget.h"
#include "vm/call.h"
#include "vm/errors.h"
#include "vm/memory.h"
#include "vm/trace.h"

Sonido sonido[sound_slots];
Channel channels[channel_room];
Cancion cancion[song_slots];
bool audio_open = false;
bool mixer_held = false;
int mixer_channels = 0;
std::atomic<int> mixer_frame_values{0};

// Why the last LoadSound or LoadSong refused a file of a format it knows
// (for the stderr line the built-ins print); empty when it did not.
std::string load_refusal;

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
}  // namespace

// The desktop's mixer; the browser build has its own (sound_web.cpp), which
// shares the frequency effect below.
#if !defined(QORA_WEB)
namespace {

bool sound_started = false;      // InitSound ran
bool sdl_audio_started = false;  // InitSound's own start of SDL's audio part

// Holds SDL's audio lock for a scope: the mixer thread does not run while
// it is held. Never held across file reading.
struct AudioLock {
    AudioLock() { SDL_LockAudio(); }
    ~AudioLock() { SDL_UnlockAudio(); }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;
};

bool channel_ok(int32_t channel)
{
    return audio_open && channel >= 0 && channel < mixer_channels;
}

// Halts the channels whose sound reached its end (the effect only marks
// them). Called with the audio lock held.
void halt_done_channels()
{
    for (int ch = 0; ch < mixer_channels; ++ch) {
        if (channels[ch].done.load(relaxed)) {
            channels[ch].done.store(0, relaxed);
            Mix_HaltChannel(ch);   // also removes the channel's effects
        }
    }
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

void free_all()
{
    for (int s = 0; s < sound_slots; ++s) UnloadSound(s);
    for (int s = 0; s < song_slots; ++s) UnloadSong(s);
}

void print_decoders(int got)
{
    static const struct {
        int flag;
        const char* name;
    } decoders[] = {{MIX_INIT_FLAC, "FLAC "}, {MIX_INIT_MOD, "MOD "}, {MIX_INIT_MP3, "MP3 "},
                    {MIX_INIT_OGG, "OGG "}, {MIX_INIT_FLUIDSYNTH, "FLUIDSYNTH "}};
    bool any = false;
    for (const auto& d : decoders) {
        if (got & d.flag) {
            trace_line("%s", d.name);
            any = true;
        }
    }
    if (!any) trace_line("None");
    trace_line("\n");
}

}  // namespace

void InitSound()
{
    if (sound_started) return;
    sound_started = true;
    for (int ch = 0; ch < channel_room; ++ch) clear_channel(channels[ch], ch);
    constexpr int all_decoders = MIX_INIT_FLAC | MIX_INIT_MOD | MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLUIDSYNTH;
    const int got = Mix_Init(all_decoders);
    if ((got & all_decoders) != all_decoders) trace_line("Mix_Init error: %s\n", SDL_GetError());
    sdl_audio_started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024) != 0) {
        std::fprintf(stderr, "Unable to initialize audio: %s\n", SDL_GetError());
    } else {
        audio_open = true;
        // The mixer's thread must not run the mixer's code while the
        // process tears its libraries down at exit, whichever way the run
        // ends.
        static bool hold_at_exit = false;
        if (!hold_at_exit) hold_at_exit = std::atexit(hold_mixer_at_exit) == 0;
        const int n = Mix_AllocateChannels(-1);
        mixer_channels = n < 0 ? 0 : n > channel_room ? channel_room : n;
        int rate = 0, channel_count = 0;
        Uint16 format = 0;
        if (Mix_QuerySpec(&rate, &format, &channel_count) == 0 || channel_count < 1) channel_count = 2;
        mixer_frame_values.store(channel_count, relaxed);
    }
    print_decoders(got);
}

// At the process's end the device is not closed: closing it joins the
// mixer's thread, which first finishes the buffer it is waiting on and then
// sleeps two more buffers for the device to drain (some 70 ms with
// 1024-sample buffers, on every exit). Taking the audio lock instead keeps
// that thread out of the mixer's code, waiting for the lock, until the
// process is gone.
void hold_mixer_at_exit()
{
    if (!audio_open || mixer_held) return;
    SDL_LockAudio();
    mixer_held = true;
}

void StopSound()
{
    if (!audio_open) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
}

void CloseSound()
{
    if (audio_open) {
        StopSound();
        Mix_CloseAudio();
    }
    audio_open = false;
    mixer_channels = 0;
    mixer_frame_values.store(0, relaxed);
    // The decoders stay loaded: asking for them again is harmless, while
    // the mixer's own shut-down of them frees one of its blocks twice.
    if (sdl_audio_started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdl_audio_started = false;
    sound_started = false;
}

void sound_reset()
{
    free_all();
    if (audio_open) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (int ch = 0; ch < mixer_channels; ++ch) Mix_Volume(ch, MIX_MAX_VOLUME);
    }
    for (Sonido& s : sonido) s = Sonido{};
    for (Cancion& c : cancion) c = Cancion{};
    for (int ch = 0; ch < channel_room; ++ch) clear_channel(channels[ch], ch);
}

namespace {

int store_sound(int slot, Mix_Chunk* chunk, int32_t loop)
{
    if (!budget_fits(chunk->alen)) {   // the memory budget counts the converted sound
        Mix_FreeChunk(chunk);
        return -1;
    }
    budget_add(chunk, chunk->alen);
    AudioLock lock;
    sonido[slot].used = 1;
    sonido[slot].chunk = chunk;
    sonido[slot].loop = static_cast<uint8_t>(loop);
    return slot;
}

// The refusal text for a WAV whose encoding the decoders cannot read.
void refuse_format(const uint8_t* bytes, std::size_t length)
{
    WavInfo info;
    if (wav_blocks(bytes, length, &info) == 0 && !wav_playable(info))
        load_refusal = "WAV in " + wav_format_text(info) + ", which cannot be played";
}

}  // namespace

int LoadSound(const uint8_t* bytes, std::size_t length, int32_t loop)
{
    load_refusal.clear();
    int slot = 0;
    while (slot < sound_slots && sonido[slot].used) ++slot;
    if (slot == sound_slots) return -1;
    if (length > static_cast<std::size_t>(sound_file_limit)) return -1;
    if (const char* kind = compressed_audio_kind(bytes, length)) {
        // Compressed audio goes whole to the mixer's own decoder.
        const char* refusal = audio_open ? compressed_audio_refusal(bytes, length) : "sound is off";
        Mix_Chunk* chunk = nullptr;
        if (!refusal) {
            SDL_RWops* rw = SDL_RWFromConstMem(bytes, static_cast<int>(length));
            chunk = rw ? Mix_LoadWAV_RW(rw, 0) : nullptr;
            if (rw) SDL_RWclose(rw);
            if (!chunk) refusal = SDL_GetError();
        }
        if (!chunk) {
            if (audio_open) load_refusal = std::string(kind) + " audio that the mixer cannot decode (" + refusal + ")";
            std::printf("Mix_LoadWAV: %s\n", refusal);
            return -1;
        }
        return store_sound(slot, chunk, loop);
    }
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
    // 24- and 32-bit and float samples reach the mixer as 16-bit PCM.
    std::vector<uint8_t> wide;
    const bool widened = r == 1 && wav_to_pcm16(work, length, &wide);
    const uint8_t* image = widened ? wide.data() : work;
    // The sound's converted size and format are checked before the mixer
    // allocates anything for it.
    const std::size_t image_len = widened ? wide.size() : r == 1 ? length : length + wav_header_size;
    const char* refusal = audio_open ? wav_sound_refusal(image, image_len) : "sound is off";
    if (audio_open && refusal) refuse_format(image, image_len);
    Mix_Chunk* chunk = nullptr;
    if (!refusal) {
        SDL_RWops* rw = widened ? SDL_RWFromConstMem(wide.data(), static_cast<int>(wide.size()))
                                : SDL_RWFromMem(work, static_cast<int>(capacity));
        chunk = rw ? Mix_LoadWAV_RW(rw, 0) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (!chunk) refusal = SDL_GetError();
    }
    std::free(work);
    if (!chunk) {
        std::printf("Mix_LoadWAV: %s\n", refusal);
        return -1;
    }
    return store_sound(slot, chunk, loop);
}

void UnloadSound(int32_t sound)
{
    if (sound < 0 || sound >= sound_slots || !sonido[sound].chunk) return;
    Mix_Chunk* chunk = sonido[sound].chunk;
    {
        // A channel still playing the sound loses its effect and stops
        // before the sound is freed, so nothing reads it afterwards.
        AudioLock lock;
        for (int ch = 0; ch < mixer_channels; ++ch) {
            if (channels[ch].sound.load(relaxed) != sound && Mix_GetChunk(ch) != chunk) continue;
            Mix_UnregisterAllEffects(ch);
            Mix_HaltChannel(ch);
            channels[ch].sound.store(-1, relaxed);
            channels[ch].done.store(0, relaxed);
        }
        sonido[sound] = Sonido{};
    }
    budget_remove(chunk);
    Mix_FreeChunk(chunk);
}

int PlaySound(int32_t sound, int32_t volume, int32_t frequency)
{
    if (!audio_open || sound < 0 || sound >= sound_slots || !sonido[sound].chunk) return -1;
    AudioLock lock;
    halt_done_channels();
    int ch = 0;
    while (ch < mixer_channels && Mix_Playing(ch)) ++ch;
    if (ch == mixer_channels) return -1;
    // Entry, effect and volume are in place before the channel starts, so
    // its first buffer already plays at the new speed and volume.
    Channel& c = channels[ch];
    const int32_t old_volume = Mix_Volume(ch, -1);
    Mix_UnregisterAllEffects(ch);
    c.pos.store(0, relaxed);
    c.freq.store(frequency, relaxed);
    c.volume.store(volume, relaxed);
    c.sound.store(sound, relaxed);
    c.channel.store(ch, relaxed);
    c.done.store(0, relaxed);
    Mix_RegisterEffect(ch, freqEffect, nullptr, nullptr);
    Mix_Volume(ch, volume / 2);
    if (Mix_PlayChannelTimed(ch, sonido[sound].chunk, -1, -1) < 0) {
        Mix_UnregisterAllEffects(ch);
        Mix_Volume(ch, old_volume);
        c.sound.store(-1, relaxed);
        return -1;
    }
    return ch;
}

void StopSound(int32_t channel)
{
    if (!channel_ok(channel)) return;
    AudioLock lock;
    channels[channel].done.store(0, relaxed);
    if (Mix_Playing(channel)) Mix_HaltChannel(channel);
}

void ChangeSound(int32_t channel, int32_t volume, int32_t frequency)
{
    if (!channel_ok(channel)) return;
    AudioLock lock;
    channels[channel].freq.store(frequency, relaxed);
    channels[channel].volume.store(volume, relaxed);
    Mix_Volume(channel, volume / 2);
}

int IsPlayingSound(int32_t channel)
{
    if (!audio_open || (channel != -1 && !channel_ok(channel))) return 0;
    AudioLock lock;
    halt_done_channels();
    return Mix_Playing(channel);
}

#endif  // !QORA_WEB

void freqEffect(int chan, void* stream, int len, void* udata)
{
    (void)udata;
    int16_t* out = static_cast<int16_t*>(stream);
    // Buffer and sound are both sequences of frames of the device's channel
    // count: a frame's values are copied together, so channels stay apart.
    const int width = mixer_frame_values.load(relaxed);
    const int count = len > 0 ? len / 2 : 0;
    const int frames = width > 0 ? count / width : 0;
    int i = 0;   // frames written
    if (chan >= 0 && chan < channel_room) {
        Channel& c = channels[chan];
        int32_t f = c.freq.load(relaxed);
        if (f > sound_freq_max) {
            f = sound_freq_max;
            c.freq.store(f, relaxed);
        } else if (f < 0) {
            f = 0;
            c.freq.store(f, relaxed);
        }
        const float speed = static_cast<float>(f) / 256.0f;
        const int32_t s = c.sound.load(relaxed);
        const Mix_Chunk* chunk = s >= 0 && s < sound_slots ? sonido[s].chunk : nullptr;
        int32_t p = c.pos.load(relaxed);
        const int32_t n = chunk && width > 0 ? static_cast<int32_t>(chunk->alen / 2 / static_cast<Uint32>(width)) : 0;
        if (!c.done.load(relaxed)) {
            float t = 0.0f;
            if (p >= 0 && p < n) {
                const int16_t* values = reinterpret_cast<const int16_t*>(chunk->abuf);
                for (; i < frames; ++i) {
                    const int32_t k = p + static_cast<int32_t>(t);
                    if (k >= n) break;
                    const int16_t* frame = values + static_cast<std::ptrdiff_t>(k) * width;
                    for (int v = 0; v < width; ++v) out[i * width + v] = frame[v];
                    t += speed;
                }
            }
            p += static_cast<int32_t>(t);
            if (p >= n) {
                if (chunk && sonido[s].loop == 1) {
                    p = 0;
                } else {
                    c.done.store(1, relaxed);   // the game's side halts the channel
                }
            }
            c.pos.store(p, relaxed);
        }
    }
    const int written = i * width;
    if (count > written) std::memset(out + written, 0, static_cast<std::size_t>(count - written) * 2);
}

bool sound_values(int32_t sound, const int16_t** values, std::size_t* count)
{
    if (sound < 0 || sound >= sound_slots || !sonido[sound].chunk) return false;
    *values = reinterpret_cast<const int16_t*>(sonido[sound].chunk->abuf);
    *count = sonido[sound].chunk->alen / 2;
    return true;
}

#if !defined(QORA_WEB)

int LoadSong(const uint8_t* bytes, std::size_t length, int32_t loop)
{
    load_refusal.clear();
    if (!audio_open) {
        std::printf("Mix_LoadMUS: sound is off\n");
        return -1;
    }
    if (length > static_cast<std::size_t>(sound_file_limit)) return -1;
    // A WAV song reaches the music loader as 16-bit PCM in the output's
    // rate and channels: its own conversion of other WAVs is faulty or
    // missing.
    int rate = 0, channel_count = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&rate, &format, &channel_count) == 0) {
        rate = 44100;
        channel_count = 2;
    }
    std::vector<uint8_t> converted;
    if (const char* refusal = wav_song_image(bytes, length, rate, channel_count, &converted)) {
        refuse_format(bytes, length);
        std::printf("Mix_LoadMUS: %s\n", refusal);
        return -1;
    }
    if (!converted.empty()) {
        bytes = converted.data();
        length = converted.size();
    }
    // A trial load: bytes the music loader cannot read take no slot.
    SDL_RWops* trial = SDL_RWFromConstMem(bytes, static_cast<int>(length));
    Mix_Music* music = trial ? Mix_LoadMUS_RW(trial) : nullptr;
    if (!music) {
        std::printf("Mix_LoadMUS: %s\n", SDL_GetError());
        if (trial) SDL_RWclose(trial);
        return -1;
    }
    Mix_FreeMusic(music);
    SDL_RWclose(trial);
    return store_song(bytes, length, loop);
}

void UnloadSong(int32_t song)
{
    if (song < 0 || song >= song_slots || !cancion[song].bytes) return;
    Cancion& c = cancion[song];
    if (c.music) Mix_FreeMusic(c.music);   // stops it when it plays
    if (c.rw) SDL_RWclose(c.rw);   // closing frees a memory stream (with all its layers)
    budget_remove(c.bytes);
    std::free(c.bytes);
    c = Cancion{};
}

#endif  // !QORA_WEB

int store_song(const uint8_t* bytes, std::size_t length, int32_t loop)
{
    int slot = 0;
    while (slot < song_slots && cancion[slot].bytes) ++slot;
    if (slot == song_slots) return -1;
    uint8_t* copy = budget_fits(length) ? static_cast<uint8_t*>(std::malloc(length ? length : 1)) : nullptr;
    if (!copy) return -1;
    budget_add(copy, length);
    if (length) std::memcpy(copy, bytes, length);
    Cancion& c = cancion[slot];
    c.bytes = copy;
    c.length = static_cast<int32_t>(length);
    c.loop = loop;
    c.rw = SDL_RWFromConstMem(copy, static_cast<int>(length));
    c.music = c.rw ? Mix_LoadMUS_RW(c.rw) : nullptr;
    return slot;
}

void PlaySong(int32_t song)
{
    if (song < 0 || song >= song_slots || !cancion[song].bytes) return;
    StopSong();
    if (audio_open && cancion[song].music) Mix_PlayMusic(cancion[song].music, cancion[song].loop ? -1 : 0);
}

void StopSong()
{
    if (audio_open) Mix_HaltMusic();
}

// ---------------------------------------------------------------------------
// Built-ins

namespace {

int32_t clamp_volume(int32_t v)
{
    return v < 0 ? 0 : v > sound_volume_max ? sound_volume_max : v;
}

int32_t raise_freq(int32_t f)
{
    return f < sound_freq_min ? sound_freq_min : f;
}

// Reads a sound or song file: the pack file first, then the lookup. True with
// the bytes in *bytes (malloc'ed) and their length; false when an error was
// raised, with the built-in's result in *result.
bool read_sound_file(int32_t name_value, int missing_error, uint8_t** bytes, std::size_t* length,
                     int32_t* result, std::string* file_name)
{
    std::string& name = *file_name;
    const bool fits = game_string(name_value, &name, max_name_len);
    if (fits && npackfiles > 0) {
        const int r = read_packfile(name.c_str());
        if (r > 0) {
            *bytes = packptr;
            *length = static_cast<std::size_t>(r);
            packptr = nullptr;
            return true;
        }
        if (r != -1) {
            std::free(packptr);
            packptr = nullptr;
            e(r == -2 ? 100 : 200);
            *result = 0;
            return false;
        }
    }
    std::string spelling = name;
    std::FILE* f = fits ? qor_open_file(spelling.data()) : nullptr;
    game_slashes(name_value);
    if (!f) {
        report_not_found(name, Searched::pack_folder_and_archive);
        e(missing_error);
        *result = -1;
        return false;
    }
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    uint8_t* data = size >= 0 && size <= sound_file_limit && budget_fits(static_cast<uint64_t>(size))
                        ? static_cast<uint8_t*>(std::malloc(size > 0 ? static_cast<std::size_t>(size) : 1))
                        : nullptr;
    if (!data) {
        std::fclose(f);
        e(100);
        *result = 0;
        return false;
    }
    *length = size > 0 ? std::fread(data, 1, static_cast<std::size_t>(size), f) : 0;
    std::fclose(f);
    *bytes = data;
    return true;
}

// The loop argument, then the name; `load` makes the table entry.
void load_resource(int missing_error, int (*load)(const uint8_t*, std::size_t, int32_t))
{
    const int32_t* a = builtin_params(2);
    const int32_t loop = a[1], name_value = a[0];
    uint8_t* bytes = nullptr;
    std::size_t length = 0;
    int32_t result = 0;
    std::string name;
    if (read_sound_file(name_value, missing_error, &bytes, &length, &result, &name)) {
        result = load(bytes, length, loop);
        std::free(bytes);
        // A file of a kind the loaders know but cannot play says why.
        if (result < 0 && !load_refusal.empty())
            std::fprintf(stderr, "qora: %s: %s\n", name.c_str(), load_refusal.c_str());
    }
    builtin_result(2, result);
}

}  // namespace

// load_pcm/wav(name, loop) -> sound 0..127, -1; errors 128, 100, 200.
void bi_load_pcm()
{
    load_resource(128, LoadSound);
}

// unload_pcm/wav(sound) -> the argument.
void bi_unload_pcm()
{
    UnloadSound(builtin_params(1)[0]);
}

// sound(sound, volume, frequency) -> the mixer channel, or -1.
void bi_sound()
{
    const int32_t* a = builtin_params(3);
    builtin_result(3, PlaySound(a[0], clamp_volume(a[1]), raise_freq(a[2])));
}

// stop_sound(channel) -> 0.
void bi_stop_sound()
{
    StopSound(builtin_params(1)[0]);
    builtin_result(1, 0);
}

// change_sound(channel, volume, frequency) -> the channel argument.
void bi_change_sound()
{
    const int32_t* a = builtin_params(3);
    const int32_t channel = a[0];
    ChangeSound(channel, clamp_volume(a[1]), raise_freq(a[2]));
    builtin_result(3, channel);
}

// No animation is ever opened: start_fli gives 0 frames, and the first
// frame_fli ends a playing loop; end_fli and reset_fli give 0.
void bi_start_fli()
{
    builtin_result(3, 0);
}

void bi_end_fli()
{
    builtin_result(0, 0);
}

void bi_reset_fli()
{
    builtin_result(0, 0);
}

void bi_frame_fli()
{
    builtin_result(0, 0);
}

// play_cd(track, mode) -> the track; there is no CD drive.
void bi_play_cd()
{
    const int32_t track = builtin_params(2)[0];
    builtin_result(2, track);
}

void bi_stop_cd()
{
    builtin_result(0, 0);
}

void bi_is_playing_cd()
{
    builtin_result(0, 0);
}

void bi_reset_sound()
{
    builtin_result(0, 0);
}

// set_volume() -> 0; keeps the master, effects and CD volume cells in 0..15.
void bi_set_volume()
{
    for (int32_t c = layout::setup + 5; c <= layout::setup + 7; ++c)
        mem[c] = mem[c] < 0 ? 0 : mem[c] > 15 ? 15 : mem[c];
    builtin_result(0, 0);
}

// load_song(name, loop) -> song 0..127, -1; errors 167, 100, 200.
void bi_load_song()
{
    load_resource(167, LoadSong);
}

void bi_unload_song()
{
    UnloadSong(builtin_params(1)[0]);
}

void bi_song()
{
    PlaySong(builtin_params(1)[0]);
}

void bi_stop_song()
{
    StopSong();
    builtin_result(0, 0);
}

// set_song_pos(position) -> the argument; positions are not tracked.
void bi_set_song_pos()
{
    builtin_params(1);
}

void bi_get_song_pos()
{
    builtin_result(0, 0);
}

void bi_get_song_line()
{
    builtin_result(0, 0);
}

void bi_is_playing_sound()
{
    int32_t& v = builtin_params(1)[0];
    v = IsPlayingSound(v);
}

void bi_is_playing_song()
{
    builtin_result(0, audio_open && Mix_PlayingMusic() ? 1 : 0);
}

// change_channel(channel, volume, panning) -> the channel; no effect.
void bi_change_channel()
{
    const int32_t channel = builtin_params(3)[0];
    builtin_result(3, channel);
}
