// Sound file bytes before they reach the mixer: raw PCM wrapped into a WAV
// image, and the checks that keep a hostile WAV header from making the mixer
// allocate without bound.
//
// Raw PCM: unsigned 8-bit mono samples at 11025 Hz, no header. Its WAV image
// (little-endian; 44 bytes of header, then the samples unchanged):
//   offset  size  value
//   0       4     "RIFF"
//   4       4     sample count + 36
//   8       4     "WAVE"
//   12      4     "fmt "
//   16      4     16 (format block size)
//   20      2     1 (PCM)
//   22      2     1 (channels)
//   24      4     11025 (samples per second)
//   28      4     11025 (bytes per second)
//   32      2     1 (block align)
//   34      2     8 (bits per sample)
//   36      4     "data"
//   40      4     sample count
//   44      n     the raw bytes
//
// Bytes count as WAV already when bytes 0..3 are "RIFF" and 8..11 "WAVE".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t wav_header_size = 44;
constexpr int32_t pcm_rate = 11025;
// Room added to the work buffer a sound is built in.
constexpr std::size_t wav_work_slack = 255;
// Largest sound the mixer is asked to hold once converted to its output
// format (44100 Hz, 16-bit stereo): 256 MiB, about 25 minutes.
constexpr uint64_t sound_converted_limit = 256ull << 20;
// Sample rates a WAV sound may have.
constexpr uint32_t wav_rate_min = 1000, wav_rate_max = 384000;

// 1 when the bytes are a WAV already, else 0.
int _IsWAV(const uint8_t* bytes, std::size_t length);

// Writes the 44-byte header of the WAV image of `samples` raw bytes, then the
// bytes, into `out` (room for `capacity`). 0 on success, 2 when it does not fit.
int SaveWAV(const uint8_t* samples, std::size_t samples_len, uint8_t* out, std::size_t capacity);

// The input as a WAV image in `out`: 1 when the input is a WAV already (and
// nothing is written), 0 when the header and the bytes were written, 2 when
// the image does not fit `capacity` ("...Error" is printed).
int pcm2wav(const uint8_t* in, std::size_t length, uint8_t* out, std::size_t capacity);

// What a WAV file says about its sound.
struct WavInfo {
    uint32_t format = 0;      // format tag (1 PCM, 3 float, 2 and 0x11 ADPCM, 6 and 7 companded, 0xFFFE extensible)
    uint32_t channels = 0;
    uint32_t rate = 0;        // samples per second
    uint32_t bits = 0;        // bits per sample
    uint64_t data_bytes = 0;  // sample data present in the file (the data block, cut at the file's end)
    std::size_t data_size_at = 0;   // offset of the data block's size field
    uint32_t block_align = 0; // bytes per frame
    uint32_t subformat = 0;   // extensible form: the format tag its sub-format stands for
};

// Walks the blocks of a WAV file. 0 with `info` filled when it has a format
// block of at least 16 bytes before its data block, every block header lies
// inside the file and the data block starts inside it; 1 otherwise.
int wav_blocks(const uint8_t* bytes, std::size_t length, WavInfo* info);

// A data block that claims more bytes than the file holds is cut to what it
// holds (in place), so that a truncated file plays what it has; a data
// block of samples is also cut to whole frames.
void wav_cut_data(uint8_t* bytes, std::size_t length);

// Upper bound of the bytes the mixer's converted copy of the sound needs.
uint64_t wav_converted_bytes(const WavInfo& info);

// 0 when a WAV sound may go to the mixer; otherwise a short reason (rate,
// channels, format or converted size out of bounds; damaged blocks; a
// single frame of more than two channels).
const char* wav_sound_refusal(const uint8_t* bytes, std::size_t length);

// The same for a WAV song: the music loader reads every block before the
// data whole and expects the format block to hold its 16 bytes, so blocks
// must lie inside the file.
const char* wav_song_refusal(const uint8_t* bytes, std::size_t length);

// The encoding of the samples: the format tag, or for the extensible form
// (0xFFFE) the tag of its sub-format.
uint32_t wav_encoding(const WavInfo& info);

// Whether the decoders read the encoding: PCM of 8, 16, 24 or 32 bits (the
// last two after wav_to_pcm16), float of 32 or 64 bits (after
// wav_to_pcm16), 4-bit MS and IMA ADPCM, 8-bit A-law and mu-law.
bool wav_playable(const WavInfo& info);

// The encoding in words, for messages: "float PCM, 32 bits",
// "format 0x0055, 16 bits".
std::string wav_format_text(const WavInfo& info);

// Integer PCM of 24 or 32 bits, float PCM and the extensible form of either
// rewritten as a plain 16-bit PCM WAV image with the same channels, rate
// and frames (the top 16 bits of each integer sample; floats scaled by
// 32768, clamped, NaN as 0), which the mixer reads. False, with `out`
// untouched, when the bytes are anything else.
bool wav_to_pcm16(const uint8_t* bytes, std::size_t length, std::vector<uint8_t>* out);

// A WAV song as the music loader plays it correctly: 16-bit PCM at the
// output's rate and channel count. Null with `out` empty when the bytes
// already are that, or are no WAV; null with the converted image in `out`;
// otherwise the reason it cannot be made. Uses SDL's audio part (started).
const char* wav_song_image(const uint8_t* bytes, std::size_t length, int rate, int channels,
                           std::vector<uint8_t>* out);

// The compressed-audio kind a file's first bytes name ("Ogg", "FLAC"), or
// null.
const char* compressed_audio_kind(const uint8_t* bytes, std::size_t length);

// Null when compressed audio of that kind may go to the mixer's decoder;
// otherwise the reason it may not. A FLAC stream must open with its stream
// information (a 34-byte first block with a sample rate): the mixer's FLAC
// loader frees memory it never allocated when that block is missing.
const char* compressed_audio_refusal(const uint8_t* bytes, std::size_t length);
