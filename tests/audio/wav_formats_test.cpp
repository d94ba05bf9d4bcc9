// Sound and song files as modern tools and real packages write them: WAVs
// of 24- and 32-bit integer and float samples, MS ADPCM and mu-law WAVs,
// WAVs at rates and channel counts other than the output's, and compressed
// files (Ogg Vorbis, FLAC) given to load_pcm/wav.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_fixture.h"
#include "audio/sound.h"
#include "audio/wav.h"
#include "support/packaged.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low n bytes of v at b[at], lowest byte first, so 0x1234 with n = 2 becomes 34 12. The
// vector must already be long enough, as nothing is grown here. Callers cast negative numbers to
// an unsigned type of the field's width.
void put(Bytes& b, std::size_t at, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// A WAV of any format block and sample bytes.
Bytes wav_of(const Bytes& format_block, const Bytes& data)
{
    Bytes w(12, 0);
    std::memcpy(&w[0], "RIFF", 4);
    std::memcpy(&w[8], "WAVE", 4);
    auto block = [&](const char* tag, const Bytes& body) {
        const std::size_t at = w.size();
        w.resize(at + 8);
        std::memcpy(&w[at], tag, 4);
        put(w, at + 4, body.size(), 4);
        w.insert(w.end(), body.begin(), body.end());
        // A body of odd length is followed by one zero byte to keep blocks at even positions, but
        // the size written above does not count it. Three data bytes are stored as size 3 and take
        // up 4.
        if (body.size() & 1) w.push_back(0);
    };
    block("fmt ", format_block);
    block("data", data);
    // The file's size is known only now. The field leaves out the tag and itself: a 16-byte format
    // block and 4 data bytes make 48 bytes, and 40 is stored.
    put(w, 4, w.size() - 8, 4);
    return w;
}

// The 16 (or more) bytes of a format block.
Bytes format_block(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits, uint32_t block_align,
                   const Bytes& extra = {})
{
    Bytes f(16, 0);
    put(f, 0, tag, 2);
    put(f, 2, channels, 2);
    put(f, 4, rate, 4);
    put(f, 8, rate * block_align, 4);
    put(f, 12, block_align, 2);
    put(f, 14, bits, 2);
    // The extension is preceded by its own length in two bytes, so 22 extra bytes give a block of
    // 16 + 2 + 22 = 40. Without one the block stays at 16 bytes.
    if (!extra.empty()) {
        f.resize(18, 0);
        put(f, 16, extra.size(), 2);
        f.insert(f.end(), extra.begin(), extra.end());
    }
    return f;
}

// Integer PCM of `bytes` bytes a sample: each 16-bit value in the top bytes,
// the bytes below it not zero (they must be dropped, not rounded in).
Bytes wide_pcm(const std::vector<int16_t>& values, uint32_t channels, uint32_t rate, int bytes, bool extensible)
{
    Bytes data;
    for (const int16_t v : values) {
        // At three bytes a sample 0x1234 is stored as 7F 34 12. At two bytes this loop does not
        // run and the data is plain 16-bit PCM.
        for (int i = 0; i < bytes - 2; ++i) data.push_back(0x7F);
        data.push_back(static_cast<uint8_t>(v));
        data.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    const uint32_t bits = static_cast<uint32_t>(bytes) * 8;
    const uint32_t align = channels * static_cast<uint32_t>(bytes);
    if (!extensible) return wav_of(format_block(1, channels, rate, bits, align), data);
    // Extensible form: valid bits, channel mask, the PCM sub-format's GUID.
    Bytes extra(22, 0);
    put(extra, 0, bits, 2);
    put(extra, 2, channels == 2 ? 3 : 4, 4);
    const uint8_t guid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    std::memcpy(&extra[6], guid, 16);
    // Tag 0xFFFE says that the real format is in the sub-format GUID, whose first two bytes hold
    // the tag 1 for PCM.
    return wav_of(format_block(0xFFFE, channels, rate, bits, align, extra), data);
}

// Float PCM of 4 or 8 bytes a sample: value / 32768.
Bytes float_pcm(const std::vector<double>& samples, uint32_t channels, uint32_t rate, int bytes)
{
    Bytes data;
    for (const double s : samples) {
        // The sample's bit pattern is copied into an integer, so the shifts below write it low
        // byte first at either width.
        uint64_t u = 0;
        if (bytes == 4) {
            const float f = static_cast<float>(s);
            uint32_t v;
            std::memcpy(&v, &f, 4);
            u = v;
        } else {
            std::memcpy(&u, &s, 8);
        }
        for (int i = 0; i < bytes; ++i) data.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    // The two extra zero bytes make a format block of 20 bytes, so a reader has to find the data
    // by the block's size and not at a fixed offset.
    return wav_of(format_block(3, channels, rate, static_cast<uint32_t>(bytes) * 8,
                               channels * static_cast<uint32_t>(bytes), {0, 0}),
                  data);
}

// Mu-law (G.711) encoding of a 16-bit value.
uint8_t mu_law(int16_t value)
{
    int v = value;
    const int sign = v < 0 ? 0x80 : 0;
    if (v < 0) v = -v;
    // 32635 plus the bias 0x84, or 132, is 32767, which still has its top bit at 0x4000, where the
    // search below starts.
    if (v > 32635) v = 32635;
    v += 0x84;
    int exponent = 7;
    // Finds the highest set bit. For 1000 the biased value is 1132, whose top bit is 1024, so the
    // exponent falls from 7 to 3. The mantissa is (1132 >> 6) & 15 = 1, and the byte is the
    // inverse of 0x31, which is 0xCE.
    for (int mask = 0x4000; exponent > 0 && !(v & mask); mask >>= 1) --exponent;
    const int mantissa = (v >> (exponent + 3)) & 0x0F;
    return static_cast<uint8_t>(~(sign | exponent << 4 | mantissa));
}

Bytes mu_law_wav(const std::vector<int16_t>& values, uint32_t rate)
{
    Bytes data;
    for (const int16_t v : values) data.push_back(mu_law(v));
    return wav_of(format_block(7, 1, rate, 8, 1, {}), data);
}

// An MS ADPCM WAV, mono, of `blocks` 256-byte blocks with varied nibbles.
Bytes ms_adpcm_wav(int blocks, uint32_t rate)
{
    const int align = 256;
    // Each block opens with 7 bytes: predictor, delta and two whole samples. The remaining 249
    // bytes hold two 4-bit codes each, so a block gives 498 + 2 = 500 samples.
    const int per_block = (align - 7) * 2 + 2;
    Bytes extra(4 + 28, 0);
    put(extra, 0, static_cast<uint64_t>(per_block), 2);
    put(extra, 2, 7, 2);
    const int coef[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    for (int i = 0; i < 7; ++i) {
        put(extra, 4 + 4 * static_cast<std::size_t>(i), static_cast<uint16_t>(coef[i][0]), 2);
        put(extra, 6 + 4 * static_cast<std::size_t>(i), static_cast<uint16_t>(coef[i][1]), 2);
    }
    Bytes data;
    for (int b = 0; b < blocks; ++b) {
        Bytes block(align, 0);
        // The index wraps at 7, the number of coefficient pairs, so eight blocks use every
        // predictor at least once.
        block[0] = static_cast<uint8_t>(b % 7);   // predictor
        put(block, 1, 64, 2);                       // delta
        put(block, 3, static_cast<uint16_t>(1000 + b), 2);
        put(block, 5, static_cast<uint16_t>(900 + b), 2);
        for (int i = 7; i < align; ++i) block[static_cast<std::size_t>(i)] = static_cast<uint8_t>((i * 37 + b) ^ 0x5A);
        data.insert(data.end(), block.begin(), block.end());
    }
    return wav_of(format_block(2, 1, rate, 4, align, extra), data);
}

// Channels differ by 5000 and frames by 17, so a swapped channel or a shifted frame changes the
// values. The cast wraps past 32767: on the first channel, frame 1910 gives 32770, stored as
// -32766.
std::vector<int16_t> ramp(std::size_t n, int channels)
{
    std::vector<int16_t> v;
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) v.push_back(static_cast<int16_t>(300 + 17 * i - 5000 * c));
    return v;
}

// The values from the first that is not 0 on.
std::vector<int16_t> from_first(const std::vector<int16_t>& v)
{
    // Conversion and playback can each put silence before the sound, so both sides of a comparison
    // are trimmed. Input that is all zero gives an empty vector.
    std::size_t i = 0;
    while (i < v.size() && v[i] == 0) ++i;
    return std::vector<int16_t>(v.begin() + static_cast<long>(i), v.end());
}

}  // namespace

// Adds loaders that keep what was written to both output streams. load_sound_err and load_song
// leave standard output in last_output and standard error in err, so a test can check the same
// message for a sound and for a song. Each load overwrites both.
class WavFormats : public AudioFixture {
public:
    std::string err;   // standard error of the last load
    int32_t load_sound_err(const std::string& name, const Bytes& bytes)
    {
        testing::internal::CaptureStderr();
        const int32_t s = load_sound(name, bytes, 0);
        err = testing::internal::GetCapturedStderr();
        return s;
    }
    int32_t load_song(const std::string& name, const Bytes& bytes)
    {
        write_file(name, bytes);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const int32_t s = call("load_song", {str(kName, name), 0});
        last_output = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return s;
    }
};

TEST_F(WavFormats, WideAndFloatSamplesBecome16BitPcm)
{
    const std::vector<int16_t> values = {1, -1, 32767, -32768, 1234, -4321};
    struct Case {
        const char* what;
        Bytes file;
        std::vector<int16_t> want;
    };
    // Floats are scaled by 32768 and clamped: 0.5 gives 16384, 1.0 and 1.5 both give 32767, and
    // -2.0 gives -32768. NaN and values too small for one step give 0.
    const Case cases[] = {
        {"24-bit", wide_pcm(values, 2, 22050, 3, false), values},
        {"32-bit", wide_pcm(values, 1, 8000, 4, false), values},
        {"24-bit extensible", wide_pcm(values, 2, 48000, 3, true), values},
        {"16-bit extensible", wide_pcm(values, 2, 48000, 2, true), values},
        {"32-bit float", float_pcm({0.5, -0.5, 1.5, -2.0, 0.0, std::nan("")}, 2, 44100, 4),
         {16384, -16384, 32767, -32768, 0, 0}},
        {"64-bit float", float_pcm({0.25, -1.0, 1.0, 1e-9}, 1, 44100, 8), {8192, -32768, 32767, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WavInfo before;
        ASSERT_EQ(wav_blocks(c.file.data(), c.file.size(), &before), 0);
        Bytes out;
        ASSERT_TRUE(wav_to_pcm16(c.file.data(), c.file.size(), &out));
        WavInfo after;
        ASSERT_EQ(wav_blocks(out.data(), out.size(), &after), 0);
        EXPECT_EQ(after.format, 1u);
        EXPECT_EQ(after.bits, 16u);
        EXPECT_EQ(after.channels, before.channels);
        EXPECT_EQ(after.rate, before.rate);
        ASSERT_EQ(after.data_bytes, c.want.size() * 2);
        std::vector<int16_t> got(c.want.size());
        // The samples are expected right behind a header of wav_header_size bytes, so no extension
        // may be carried over from the input.
        std::memcpy(got.data(), out.data() + wav_header_size, got.size() * 2);
        EXPECT_EQ(got, c.want);
    }
    // Formats the mixer reads as they are, and those no decoder reads, are
    // left alone.
    const Bytes untouched[] = {wav16(2, 22050, values), mu_law_wav({1, 2}, 8000), ms_adpcm_wav(1, 22050),
                               wav_of(format_block(0x55, 1, 22050, 16, 2), Bytes(8, 1))};
    for (const Bytes& file : untouched) {
        // The 9 is a marker: a conversion that does not apply has to return false and leave the
        // caller's buffer as it was.
        Bytes out = {9};
        EXPECT_FALSE(wav_to_pcm16(file.data(), file.size(), &out));
        EXPECT_EQ(out, Bytes{9});
    }
}

TEST_F(WavFormats, ModernWavSoundsPlayAsTheir16BitForm)
{
    const std::vector<int16_t> values = ramp(3000, 2);
    // The 16-bit file is the yardstick. At 48000 Hz the mixer has to resample every form to 44100
    // Hz, and equal input gives equal output, so the results can be compared exactly.
    const int32_t plain = load_sound("plain.wav", wav16(2, 48000, values), 0);
    ASSERT_EQ(plain, 0) << last_output;
    const std::vector<int16_t> want = values_of(plain);
    std::vector<double> floats;
    // Dividing by a power of two is exact, and a 16-bit value fits a float's 24-bit mantissa, so
    // no sample is rounded on the way.
    for (const int16_t v : values) floats.push_back(v / 32768.0);
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"24-bit", wide_pcm(values, 2, 48000, 3, false)},
        {"32-bit", wide_pcm(values, 2, 48000, 4, false)},
        {"24-bit extensible", wide_pcm(values, 2, 48000, 3, true)},
        {"32-bit float", float_pcm(floats, 2, 48000, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t s = load_sound_err("modern.wav", c.file);
        ASSERT_GE(s, 0) << last_output;
        EXPECT_EQ(values_of(s), want);
        EXPECT_EQ(err, "");
        call("unload_pcm", {s});
    }
}

TEST_F(WavFormats, AFormatNoDecoderReadsIsNamedOnStandardError)
{
    const Bytes mp3 = wav_of(format_block(0x55, 1, 22050, 16, 2), Bytes(64, 1));
    // Tag 0x55 is reported as a number while 0x11 is reported by name, here with 3 bits a sample.
    const Bytes adpcm3 = wav_of(format_block(0x11, 1, 22050, 3, 64), Bytes(64, 1));
    struct Case {
        const char* name;
        Bytes file;
        const char* line;
    };
    const Case cases[] = {
        {"mp3.wav", mp3, "qora: mp3.wav: WAV in format 0x0055, 16 bits, which cannot be played\n"},
        {"ima3.wav", adpcm3, "qora: ima3.wav: WAV in IMA ADPCM, 3 bits, which cannot be played\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load_sound_err(c.name, c.file), -1);
        EXPECT_EQ(err, c.line);
        EXPECT_EQ(load_song(c.name, c.file), -1);
        EXPECT_EQ(err, c.line);
    }
    // Damaged files keep their stdout line only.
    Bytes damaged = wav16(1, 22050, {1, 2});
    // Byte 16 is the low byte of the format block's size, so the block now claims 4 bytes.
    damaged[16] = 4;
    EXPECT_EQ(load_sound_err("damaged.wav", damaged), -1);
    EXPECT_EQ(err, "");
}

// Every WAV song reaches the output as the same file played as a sound: the
// sound's conversion is the one the mixer does right.
TEST_F(WavFormats, WavSongsPlayAsTheirSound)
{
    const Bytes front = packaged_file("/usr/share/sounds/alsa/Front_Center.wav", "alsa-utils");
    ASSERT_FALSE(front.empty());
    std::vector<int16_t> mono;
    for (int i = 0; i < 6000; ++i) mono.push_back(static_cast<int16_t>(8000 * std::sin(i / 7.0) + 100));
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"alsa-utils Front_Center.wav: 48000 Hz mono", front},
        {"22050 Hz mono", wav16(1, 22050, mono)},
        {"11025 Hz stereo 24-bit", wide_pcm(ramp(3000, 2), 2, 11025, 3, false)},
        {"44100 Hz stereo float", float_pcm(std::vector<double>(4000, 0.25), 2, 44100, 4)},
        {"8000 Hz mu-law", mu_law_wav(mono, 8000)},
        {"22050 Hz MS ADPCM", ms_adpcm_wav(8, 22050)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_capture();
        const int32_t s = load_sound("x.wav", c.file, 0);
        ASSERT_EQ(s, 0) << last_output;
        const std::vector<int16_t> want = from_first(values_of(s));
        ASSERT_FALSE(want.empty());
        // Songs have a table of their own: index 0 is expected though sound 0 is still loaded.
        const int32_t song = load_song("x.wav", c.file);
        ASSERT_EQ(song, 0) << last_output;
        EXPECT_EQ(err, "");
        EXPECT_EQ(call("song", {song}), song);
        ASSERT_TRUE(wait_song_end(10000));
        sleep_ms(20);
        const std::vector<int16_t> heard = from_first(stop_capture());
        ASSERT_GE(heard.size(), want.size());
        // Differences are counted rather than stopped at, so a failure tells a single wrong value
        // from a whole stream that is off.
        std::size_t differ = 0;
        for (std::size_t i = 0; i < want.size(); ++i) differ += heard[i] != want[i];
        EXPECT_EQ(differ, 0u) << "of " << want.size() << " values";
        for (std::size_t i = want.size(); i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << "after the song, " << i;
    }
}

TEST_F(WavFormats, CompressedFilesAreDecodedAsSounds)
{
    // sound-theme-freedesktop's bell, Ogg Vorbis at 44100 Hz stereo: the
    // sound is what the encoder's own decoder makes of it.
    const Bytes bell = packaged_file("/usr/share/sounds/freedesktop/stereo/bell.oga", "sound-theme-freedesktop");
    ASSERT_FALSE(bell.empty());
    write_file("bell.oga", bell);
    ASSERT_EQ(std::system("oggdec -Q -o bell.wav bell.oga"), 0) << "oggdec (vorbis-tools) is missing";
    // Loading the decoded WAV sends it through the same loader, which leaves the decoder as the
    // main difference between slot 0 and slot 1.
    const int32_t decoded = load_sound("bell-decoded.wav", read_file("bell.wav"), 0);
    ASSERT_EQ(decoded, 0) << last_output;
    const int32_t s = load_sound_err("bell.oga", bell);
    ASSERT_EQ(s, 1) << last_output;
    EXPECT_EQ(err, "");
    const std::vector<int16_t> want = values_of(decoded), got = values_of(s);
    ASSERT_EQ(got.size(), want.size()) << "not decoded: raw 8-bit bytes would give " << bell.size() * 8 << " values";
    std::size_t far = 0;
    // A difference of up to 2 is allowed, since two Vorbis decoders may round differently.
    for (std::size_t i = 0; i < want.size(); ++i) far += std::abs(got[i] - want[i]) > 2;
    EXPECT_EQ(far, 0u);
    // Damaged compressed files are refused, with a reason on standard error.
    struct Case {
        const char* name;
        const char* magic;
        const char* start;
    };
    const Case cases[] = {
        {"bad.ogg", "OggS", "qora: bad.ogg: Ogg audio that the mixer cannot decode ("},
        {"bad.flac", "fLaC", "qora: bad.flac: FLAC audio that the mixer cannot decode ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = noise(300, 4);
        std::memcpy(file.data(), c.magic, 4);
        EXPECT_EQ(load_sound_err(c.name, file), -1);
        // rfind at position 0 tests for a prefix. The reason in parentheses comes after it and is
        // not compared.
        EXPECT_EQ(err.rfind(c.start, 0), 0u) << err;
    }
    // A FLAC stream whose first block is not its stream information (the
    // mixer's loader would free memory it never allocated), or whose rate
    // is 0, never reaches the mixer.
    const Bytes padding_only = {'f', 'L', 'a', 'C', 0x81, 0, 0, 0};
    EXPECT_EQ(load_sound_err("pad.flac", padding_only), -1);
    EXPECT_EQ(err, "qora: pad.flac: FLAC audio that the mixer cannot decode (no stream information)\n");
    // 0x80 marks a stream information block that is also the last one, 34 bytes long. Filling it
    // with zeros leaves the sample rate at 0.
    Bytes no_rate = {'f', 'L', 'a', 'C', 0x80, 0, 0, 34};
    no_rate.resize(8 + 34 + 16, 0);
    EXPECT_EQ(load_sound_err("rate.flac", no_rate), -1);
    EXPECT_EQ(err, "qora: rate.flac: FLAC audio that the mixer cannot decode (no sample rate)\n");
    // Bytes that only look like the start of a signature stay raw PCM.
    EXPECT_EQ(values_of(load_sound_err("ogg.raw", Bytes{'O', 'g', 'g'})).size(), 3u * 8);
}

TEST_F(WavFormats, PartFramesAndSingleWideFramesNeverReachTheConverter)
{
    // SDL's conversion reads past a part frame and writes past a single
    // frame of more than two channels: the first is cut off, the second
    // refused.
    struct Case {
        const char* what;
        Bytes file;
        int32_t values;   // at most, of the loaded sound (stereo), or -1 when refused
    };
    // A frame is channels times bytes per sample, whatever the block align says: six 8-bit
    // channels need 6 bytes, so 5 bytes hold no whole frame and load as an empty sound. Ten bytes
    // on seven channels are cut to one frame, which is then refused.
    const Case cases[] = {
        {"six channels, block align 1, 5 bytes", wav_of(format_block(1, 6, 65385, 8, 1), Bytes(5, 0x40)), 0},
        {"three channels, one 16-bit frame", wav_of(format_block(1, 3, 44100, 16, 6), Bytes(6, 0x40)), -1},
        {"seven channels, one frame and a part", wav_of(format_block(1, 7, 44100, 8, 7), Bytes(10, 0x40)), -1},
        {"three channels, two frames", wav_of(format_block(1, 3, 44100, 16, 6), Bytes(12, 0x40)), 4},
        {"stereo, one frame", wav_of(format_block(1, 2, 44100, 16, 4), Bytes(4, 0x40)), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t s = load_sound("f.wav", c.file, 0);
        if (c.values < 0) {
            EXPECT_EQ(s, -1);
            EXPECT_NE(last_output.find("Mix_LoadWAV: too short"), std::string::npos) << last_output;
            EXPECT_EQ(load_song("f.wav", c.file), -1);
            continue;
        }
        ASSERT_GE(s, 0) << last_output;
        EXPECT_LE(values_of(s).size(), static_cast<std::size_t>(c.values));
        EXPECT_EQ(values_of(s).size() % 2, 0u);
        call("unload_pcm", {s});
    }
}
