// Sound effects and songs over the mixer: the 128 sound slots, the channel
// entries that the frequency effect plays from, the 128 song slots, the
// sound, song, CD and animation built-ins, and the mixer's start-up.
//
// Threads. The mixer calls `freqEffect` on its own thread, holding the
// audio lock, for every playing channel. The game's side changes a channel
// entry only under the same lock (several values change together when a
// sound starts), and each field is also an atomic, so no read is torn or
// stale. The effect never halts a channel itself: at the end of a sound that
// does not loop it marks the entry done and outputs silence; the game's side
// halts done channels before it answers any sound built-in. No file is read
// while the lock is held.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

struct Mix_Chunk;
struct _Mix_Music;
struct SDL_RWops;

constexpr int sound_slots = 128;
constexpr int song_slots = 128;
constexpr int channel_room = 64;        // channel entries; the mixer has 8 channels
constexpr int32_t sound_volume_max = 511;
constexpr int32_t sound_freq_min = 8;   // 256 = the sound's own speed
constexpr int32_t sound_freq_max = 1024;
// Sound and song files larger than this count as out of memory (error 100).
constexpr int64_t sound_file_limit = 1ll << 30;

struct Sonido {
    uint8_t used = 0;             // 0 free, 1 holds a sound
    Mix_Chunk* chunk = nullptr;   // the sound in the mixer's format
    uint8_t loop = 0;             // low byte of load_pcm's loop: 1 = repeat
};

struct Channel {
    std::atomic<int32_t> freq{256};    // playback frequency, 256 = own speed
    std::atomic<int32_t> volume{0};    // the game's volume, 0..511
    std::atomic<int32_t> channel{0};   // mixer channel number
    std::atomic<int32_t> sound{-1};    // sound slot being played, -1 none
    std::atomic<int32_t> pos{0};       // index of the next frame of the sound
    std::atomic<int32_t> done{0};      // 1: a sound that does not loop reached its end
};

struct Cancion {
    uint8_t* bytes = nullptr;          // copy of the song file; null = free slot
    int32_t length = 0;
    int32_t loop = 0;                  // non-zero: repeat for ever
    _Mix_Music* music = nullptr;       // loaded from `rw`
    SDL_RWops* rw = nullptr;           // memory stream over `bytes`, open while loaded
};

extern Sonido sonido[sound_slots];
extern Channel channels[channel_room];
extern Cancion cancion[song_slots];
extern std::string load_refusal;       // why the last load refused a known format; "" when it did not
extern bool audio_open;                // the output device is open
extern int mixer_channels;             // channels of the mixer (0 when closed)
extern std::atomic<int> mixer_frame_values;   // 16-bit values per output frame (0 when closed)

// Opens the mixer once: decoders, 44100 Hz 16-bit stereo output with
// 1024-sample buffers. Without a device the run goes on silent after one
// line on standard error; the sound built-ins then answer as for a mixer
// failure.
void InitSound();
// Stops every sound and song (shut-down); the device stays open until the
// process ends (hold_mixer_at_exit).
void StopSound();
// Stops every sound and song and closes the output device; a later
// InitSound opens it anew.
void CloseSound();
// At exit (an exit handler InitSound registers): takes the audio lock for
// good instead of closing the device, so the process ends without waiting
// for the mixer's thread. Nothing may close the device after it.
void hold_mixer_at_exit();
extern bool mixer_held;                // hold_mixer_at_exit has run
// Tests: frees every sound and song, stops the mixer's channels and music
// and empties the tables. The device stays as it is: tests that need
// another audio driver close it with CloseSound first.
void sound_reset();

// Loading from bytes; the slot number, or -1.
int LoadSound(const uint8_t* bytes, std::size_t length, int32_t loop);
void UnloadSound(int32_t sound);
int PlaySound(int32_t sound, int32_t volume, int32_t frequency);
void StopSound(int32_t channel);
void ChangeSound(int32_t channel, int32_t volume, int32_t frequency);
int IsPlayingSound(int32_t channel);
int LoadSong(const uint8_t* bytes, std::size_t length, int32_t loop);
// The song slot step of LoadSong, once the bytes are known to be a song:
// the first free slot gets a copy (inside the memory budget) and the music
// made from it. Returns the slot, or -1 when none is free or memory is out.
int store_song(const uint8_t* bytes, std::size_t length, int32_t loop);
void PlaySong(int32_t song);
void StopSong();
void UnloadSong(int32_t song);

// The mixer's effect on a playing channel: replaces the buffer by the
// channel's sound resampled at its frequency. Both are taken as frames of
// the device's channel count. Speed = frequency / 256 (frequency kept in
// 0..1024); output frame i is the sound's frame pos + trunc(t), t growing by
// the speed after each frame, until the buffer is full or the index reaches
// the sound's end; the position then moves on by trunc(t). At the end a
// looping sound goes back to frame 0, any other is marked done; the rest of
// that buffer is silent. At 256 the output is the sound sample for sample.
void freqEffect(int chan, void* stream, int len, void* udata);

// The 16-bit values of a loaded sound (tests and benchmarks); false when
// the slot is empty.
bool sound_values(int32_t sound, const int16_t** values, std::size_t* count);

void bi_load_pcm();
void bi_unload_pcm();
void bi_sound();
void bi_stop_sound();
void bi_change_sound();
void bi_start_fli();
void bi_frame_fli();
void bi_end_fli();
void bi_reset_fli();
void bi_play_cd();
void bi_stop_cd();
void bi_is_playing_cd();
void bi_reset_sound();
void bi_set_volume();
void bi_load_song();
void bi_unload_song();
void bi_song();
void bi_stop_song();
void bi_set_song_pos();
void bi_get_song_pos();
void bi_get_song_line();
void bi_is_playing_sound();
void bi_is_playing_song();
void bi_change_channel();
