#include "audio/wav.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

uint32_t le16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t le32(const uint8_t* p)
{
    return le16(p) | le16(p + 2) << 16;
}

void put16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}

// The 44-byte header of a plain PCM WAV image of `data_bytes` bytes.
void put_wav_header(uint8_t* out, uint32_t channels, uint32_t rate, uint32_t bits, uint32_t data_bytes)
{
    const uint32_t block = channels * ((bits + 7) / 8);
    std::memcpy(out, "RIFF", 4);
    put32(out + 4, data_bytes + 36);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    put32(out + 16, 16);
    put16(out + 20, 1);
    put16(out + 22, channels);
    put32(out + 24, rate);
    put32(out + 28, rate * block);
    put16(out + 32, block);
    put16(out + 34, bits);
    std::memcpy(out + 36, "data", 4);
    put32(out + 40, data_bytes);
}

bool tag_is(const uint8_t* p, const char* tag)
{
    return std::memcmp(p, tag, 4) == 0;
}

// Block tags the music loader skips before the format block.
bool skipped_before_format(const uint8_t* p)
{
    return tag_is(p, "fact") || tag_is(p, "LIST");
}

}  // namespace

int _IsWAV(const uint8_t* bytes, std::size_t length)
{
    return length >= 12 && tag_is(bytes, "RIFF") && tag_is(bytes + 8, "WAVE") ? 1 : 0;
}

int SaveWAV(const uint8_t* samples, std::size_t samples_len, uint8_t* out, std::size_t capacity)
{
    // The header's count fields are 32-bit: larger inputs cannot be described.
    if (samples_len > 0xFFFFFFFFu - 36 || capacity < wav_header_size ||
        samples_len > capacity - wav_header_size)
        return 2;
    const uint32_t n = static_cast<uint32_t>(samples_len);
    put_wav_header(out, 1, pcm_rate, 8, n);
    if (n > 0) std::memcpy(out + wav_header_size, samples, n);
    return 0;
}

int pcm2wav(const uint8_t* in, std::size_t length, uint8_t* out, std::size_t capacity)
{
    if (_IsWAV(in, length)) return 1;
    const int r = SaveWAV(in, length, out, capacity);
    if (r != 0) std::printf("...Error");
    return r;
}

int wav_blocks(const uint8_t* bytes, std::size_t length, WavInfo* info)
{
    *info = WavInfo{};
    if (!_IsWAV(bytes, length)) return 1;
    bool have_format = false;
    std::size_t at = 12;
    while (at <= length && length - at >= 8) {
        const uint8_t* h = bytes + at;
        const uint64_t size = le32(h + 4);
        const std::size_t body = at + 8;
        if (tag_is(h, "fmt ")) {
            if (size < 16 || size > length - body) return 1;
            info->format = le16(bytes + body);
            info->channels = le16(bytes + body + 2);
            info->rate = le32(bytes + body + 4);
            info->block_align = le16(bytes + body + 12);
            info->bits = le16(bytes + body + 14);
            // The extensible form names its encoding by the first two bytes
            // of its sub-format's GUID.
            if (info->format == 0xFFFE && size >= 40) info->subformat = le16(bytes + body + 24);
            have_format = true;
        } else if (tag_is(h, "data")) {
            if (!have_format) return 1;
            info->data_bytes = size < length - body ? size : length - body;
            info->data_size_at = at + 4;
            return 0;
        }
        // Blocks are padded to an even length.
        const uint64_t next = body + size + (size & 1);
        if (next > length) return 1;
        at = static_cast<std::size_t>(next);
    }
    return 1;
}

namespace {

// Bytes of one frame of samples the decoder reads one by one (integer and
// float PCM, A-law, mu-law); 0 for the block-coded formats.
uint64_t sample_frame_bytes(const WavInfo& info)
{
    const uint32_t enc = wav_encoding(info);
    if (enc == 6 || enc == 7) return info.channels;
    if (enc == 1 || enc == 3) return static_cast<uint64_t>(info.channels) * (info.bits / 8);
    return 0;
}

}  // namespace

void wav_cut_data(uint8_t* bytes, std::size_t length)
{
    WavInfo info;
    if (wav_blocks(bytes, length, &info) != 0) return;
    // Whole frames only: SDL's conversion reads past a part frame.
    uint64_t keep = info.data_bytes;
    if (const uint64_t frame = sample_frame_bytes(info)) keep -= keep % frame;
    if (keep < le32(bytes + info.data_size_at)) put32(bytes + info.data_size_at, static_cast<uint32_t>(keep));
}

uint64_t wav_converted_bytes(const WavInfo& info)
{
    if (info.channels == 0 || info.rate == 0) return UINT64_MAX;
    // Frames the decoder may produce: at most two per byte for the 4-bit
    // compressed formats, one per sample's bytes otherwise.
    uint64_t frames;
    if (info.format == 2 || info.format == 0x11) {
        frames = info.data_bytes * 2 / info.channels;
    } else {
        const uint64_t sample_bytes = info.format == 6 || info.format == 7 || info.bits < 8 ? 1 : info.bits / 8;
        frames = info.data_bytes / (sample_bytes * info.channels);
    }
    // Output frames are 4 bytes; the rate converter sizes its buffer by the
    // whole ratio, rounded up.
    const uint64_t ratio = (44100u + info.rate - 1) / info.rate;
    return frames * 4 * ratio;
}

const char* wav_sound_refusal(const uint8_t* bytes, std::size_t length)
{
    WavInfo info;
    if (wav_blocks(bytes, length, &info) != 0) return "damaged blocks";
    if (info.channels < 1 || info.channels > 8) return "channel count out of bounds";
    if (info.rate < wav_rate_min || info.rate > wav_rate_max) return "sample rate out of bounds";
    if (info.bits > 64) return "sample size out of bounds";
    if (!wav_playable(info)) return "unsupported format";
    if (wav_converted_bytes(info) > sound_converted_limit) return "too long";
    // SDL's conversion of a single frame of more than two channels writes
    // past its buffer.
    const uint64_t frame = sample_frame_bytes(info);
    if (info.channels > 2 && frame && info.data_bytes >= frame && info.data_bytes < 2 * frame) return "too short";
    return nullptr;
}

const char* wav_song_refusal(const uint8_t* bytes, std::size_t length)
{
    if (!_IsWAV(bytes, length)) return nullptr;   // another format: its own loader judges it
    // The music loader takes the first block that is neither "fact" nor
    // "LIST" as the format block and then looks for the data block.
    std::size_t at = 12;
    while (length - at >= 8 && skipped_before_format(bytes + at)) {
        const uint64_t next = at + 8 + static_cast<uint64_t>(le32(bytes + at + 4));
        if (next > length) return "damaged blocks";
        at = static_cast<std::size_t>(next);
    }
    if (length - at < 8 || !tag_is(bytes + at, "fmt ")) return "no format block";
    const uint64_t fmt_size = le32(bytes + at + 4);
    if (fmt_size < 16 || fmt_size > length - at - 8) return "damaged format block";
    const uint8_t* f = bytes + at + 8;
    const uint32_t channels = le16(f + 2), rate = le32(f + 4);
    if (channels < 1 || channels > 8) return "channel count out of bounds";
    if (rate < wav_rate_min || rate > wav_rate_max) return "sample rate out of bounds";
    at = static_cast<std::size_t>(at + 8 + fmt_size);
    // The data block is searched without padding, block by block.
    while (length - at >= 8) {
        if (tag_is(bytes + at, "data")) return nullptr;
        const uint64_t next = at + 8 + static_cast<uint64_t>(le32(bytes + at + 4));
        if (next > length) return "damaged blocks";
        at = static_cast<std::size_t>(next);
    }
    return "no data block";
}

uint32_t wav_encoding(const WavInfo& info)
{
    return info.format == 0xFFFE ? info.subformat : info.format;
}

bool wav_playable(const WavInfo& info)
{
    switch (wav_encoding(info)) {
    case 1: return info.bits == 8 || info.bits == 16 || info.bits == 24 || info.bits == 32;
    case 3: return info.bits == 32 || info.bits == 64;
    case 2:
    case 0x11: return info.bits == 4;
    case 6:
    case 7: return info.bits == 8;
    default: return false;
    }
}

std::string wav_format_text(const WavInfo& info)
{
    const uint32_t enc = wav_encoding(info);
    const char* name = enc == 1 ? "integer PCM" : enc == 3 ? "float PCM" : enc == 2 ? "MS ADPCM"
                     : enc == 0x11 ? "IMA ADPCM" : enc == 6 ? "A-law" : enc == 7 ? "mu-law" : nullptr;
    char text[64];
    if (name) std::snprintf(text, sizeof text, "%s, %u bits", name, info.bits);
    else std::snprintf(text, sizeof text, "format 0x%04X, %u bits", enc, info.bits);
    return text;
}

namespace {

// One sample of `bytes` bytes in `enc` (1 integer, 3 float) as 16 bits.
int16_t sample16(const uint8_t* p, uint32_t enc, uint32_t bytes)
{
    if (enc == 3) {
        double v = 0.0;
        if (bytes == 4) {
            float f;
            const uint32_t u = le32(p);
            std::memcpy(&f, &u, 4);
            v = f;
        } else {
            const uint64_t u = le32(p) | static_cast<uint64_t>(le32(p + 4)) << 32;
            std::memcpy(&v, &u, 8);
        }
        if (!(v == v)) return 0;   // NaN
        v *= 32768.0;
        return static_cast<int16_t>(v >= 32767.0 ? 32767 : v <= -32768.0 ? -32768 : static_cast<int>(v));
    }
    if (bytes == 1) return static_cast<int16_t>((p[0] - 128) * 256);
    // The top 16 bits of a little-endian sample.
    return static_cast<int16_t>(le16(p + bytes - 2));
}

}  // namespace

bool wav_to_pcm16(const uint8_t* bytes, std::size_t length, std::vector<uint8_t>* out)
{
    WavInfo info;
    if (wav_blocks(bytes, length, &info) != 0 || !wav_playable(info) || info.channels == 0) return false;
    const uint32_t enc = wav_encoding(info);
    if (enc != 1 && enc != 3) return false;
    if (info.format == 1 && info.bits <= 16) return false;   // the mixer reads these as they are
    const uint32_t sample_bytes = info.bits / 8;
    const uint32_t frame = info.block_align >= sample_bytes * info.channels ? info.block_align
                                                                             : sample_bytes * info.channels;
    const uint64_t frames = info.data_bytes / frame;
    const uint64_t data = frames * info.channels * 2;
    if (data > 0xFFFFFFFFu - 36) return false;
    out->assign(wav_header_size + static_cast<std::size_t>(data), 0);
    put_wav_header(out->data(), info.channels, info.rate, 16, static_cast<uint32_t>(data));
    const uint8_t* in = bytes + info.data_size_at + 4;
    uint8_t* w = out->data() + wav_header_size;
    for (uint64_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < info.channels; ++c, w += 2)
            put16(w, static_cast<uint16_t>(sample16(in + f * frame + c * sample_bytes, enc, sample_bytes)));
    return true;
}

const char* wav_song_image(const uint8_t* bytes, std::size_t length, int rate, int channels,
                           std::vector<uint8_t>* out)
{
    out->clear();
    if (!_IsWAV(bytes, length)) return nullptr;
    WavInfo info;
    if (wav_blocks(bytes, length, &info) == 0 && info.format == 1 && info.bits == 16 &&
        info.rate == static_cast<uint32_t>(rate) && info.channels == static_cast<uint32_t>(channels))
        return wav_song_refusal(bytes, length);   // plays as it is
    if (const char* why = wav_sound_refusal(bytes, length)) return why;
    // Decoded to integer samples by SDL (ADPCM and companded forms too),
    // then converted to the output's rate and channels in one piece.
    std::vector<uint8_t> copy;
    if (!wav_to_pcm16(bytes, length, &copy)) {
        copy.assign(bytes, bytes + length);
        wav_cut_data(copy.data(), copy.size());
    }
    SDL_AudioSpec decoded_format;
    Uint8* decoded = nullptr;
    Uint32 decoded_len = 0;
    SDL_RWops* rw = SDL_RWFromConstMem(copy.data(), static_cast<int>(copy.size()));
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &decoded_format, &decoded, &decoded_len)) return "not decoded";
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, decoded_format.format, decoded_format.channels, decoded_format.freq,
                          AUDIO_S16LSB, static_cast<Uint8>(channels), rate) < 0) {
        SDL_FreeWAV(decoded);
        return "no conversion to the output format";
    }
    const uint64_t mult = cvt.len_mult > 0 ? static_cast<uint64_t>(cvt.len_mult) : 1;
    const uint64_t room = static_cast<uint64_t>(decoded_len) * mult;
    if (room > sound_converted_limit) {
        SDL_FreeWAV(decoded);
        return "too long";
    }
    std::vector<uint8_t> work(static_cast<std::size_t>(room) + 4, 0);
    if (decoded_len) std::memcpy(work.data(), decoded, decoded_len);
    SDL_FreeWAV(decoded);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(decoded_len);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) return "no conversion to the output format";
    const uint32_t made = static_cast<uint32_t>(cvt.needed ? cvt.len_cvt : cvt.len);
    const uint32_t converted = made - made % (2u * static_cast<uint32_t>(channels));   // whole frames
    out->assign(wav_header_size + converted, 0);
    put_wav_header(out->data(), static_cast<uint32_t>(channels), static_cast<uint32_t>(rate), 16, converted);
    if (converted) std::memcpy(out->data() + wav_header_size, work.data(), converted);
    return nullptr;
}

const char* compressed_audio_kind(const uint8_t* bytes, std::size_t length)
{
    if (length >= 4 && tag_is(bytes, "OggS")) return "Ogg";
    if (length >= 4 && tag_is(bytes, "fLaC")) return "FLAC";
    return nullptr;
}

const char* compressed_audio_refusal(const uint8_t* bytes, std::size_t length)
{
    if (length < 4 || !tag_is(bytes, "fLaC")) return nullptr;
    // Block header: last-block bit and type (0 = stream information), then
    // a 24-bit big-endian length; the sample rate is the first 20 bits
    // after 10 bytes of block and frame sizes.
    if (length < 8 + 34 || (bytes[4] & 0x7F) != 0 || bytes[5] != 0 || bytes[6] != 0 || bytes[7] != 34)
        return "no stream information";
    const uint32_t rate = static_cast<uint32_t>(bytes[18]) << 12 | static_cast<uint32_t>(bytes[19]) << 4 |
                          bytes[20] >> 4;
    return rate == 0 ? "no sample rate" : nullptr;
}
