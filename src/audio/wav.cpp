#include "audio/wav.h"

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
    std::memcpy(out, "RIFF", 4);
    put32(out + 4, n + 36);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    put32(out + 16, 16);
    put16(out + 20, 1);
    put16(out + 22, 1);
    put32(out + 24, pcm_rate);
    put32(out + 28, pcm_rate);
    put16(out + 32, 1);
    put16(out + 34, 8);
    std::memcpy(out + 36, "data", 4);
    put32(out + 40, n);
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
            info->bits = le16(bytes + body + 14);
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

void wav_cut_data(uint8_t* bytes, std::size_t length)
{
    WavInfo info;
    if (wav_blocks(bytes, length, &info) == 0 && info.data_bytes < le32(bytes + info.data_size_at))
        put32(bytes + info.data_size_at, static_cast<uint32_t>(info.data_bytes));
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
    if (wav_converted_bytes(info) > sound_converted_limit) return "too long";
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
