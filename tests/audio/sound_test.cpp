/*
 * Drives the sound built-ins the way a game calls them and checks what the mixer puts out. A
 * playback case starts a capture, writes and loads a sound file into a slot of sonido, starts it
 * through call(), and compares the recording, value for value, with what predict() makes of the
 * converted samples. Those samples are read with values_of() before stop_capture() hands over the
 * recording. The remaining cases look at return values, error numbers and cells of mem.
 * Environment variables and the memory budget are shared by the whole process, so a case that
 * changes them sets them again before it ends.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_fixture.h"
#include "audio/wav.h"
#include "audio/sound.h"
#include "files/packfile.h"
#include "vm/budget.h"
#include "vm/memory.h"

namespace {

// The mixer's output from the first value of the sound on must be the
// prediction followed by silence only.
void expect_mix(const std::vector<int16_t>& mix, const std::vector<int16_t>& predicted)
{
    // Where the sound begins in the recording depends on timing, so the silence before it is
    // dropped and both sequences start at index 0.
    const std::vector<int16_t> heard = AudioFixture::from_first_sound(mix);
    ASSERT_GE(heard.size(), predicted.size()) << "the capture ended before the sound did";
    for (std::size_t i = 0; i < predicted.size(); ++i)
        ASSERT_EQ(heard[i], predicted[i]) << "value " << i << " (buffer " << i / AudioFixture::kBufferValues << ")";
    for (std::size_t i = predicted.size(); i < heard.size(); ++i)
        ASSERT_EQ(heard[i], 0) << "sound after its end, value " << i;
}

}  // namespace

using Sound = AudioFixture;

TEST_F(Sound, RawPcmBecomesA44ByteWavImage)
{
    const uint8_t raw[] = {1, 2, 3, 200};
    uint8_t out[4 + wav_work_slack] = {};
    ASSERT_EQ(pcm2wav(raw, sizeof raw, out, sizeof out), 0);
    // Four data bytes give a RIFF size of 36 + 4 = 40. The rate bytes 0x11, 0x2B are 0x2B11 =
    // 11025, and the bytes per second are the same number because a mono 8-bit frame is one byte.
    const uint8_t header[44] = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                16, 0, 0, 0, 1, 0, 1, 0, 0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0,
                                1, 0, 8, 0, 'd', 'a', 't', 'a', 4, 0, 0, 0};
    EXPECT_EQ(std::memcmp(out, header, 44), 0);
    EXPECT_EQ(std::memcmp(out + 44, raw, 4), 0);
    // A WAV already is left alone; an image that does not fit is refused.
    const std::vector<uint8_t> wav = wav16(1, 22050, {1, 2});
    uint8_t untouched[64] = {};
    EXPECT_EQ(pcm2wav(wav.data(), wav.size(), untouched, sizeof untouched), 1);
    EXPECT_EQ(untouched[0], 0);
    testing::internal::CaptureStdout();
    // The image needs 44 + 4 = 48 bytes, so 47 is the largest size that must be refused.
    EXPECT_EQ(pcm2wav(raw, sizeof raw, out, 47), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "...Error");
    // "RIFF" alone, or "WAVE" in the wrong place, is raw PCM.
    const uint8_t riff_only[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'X'};
    EXPECT_EQ(_IsWAV(riff_only, sizeof riff_only), 0);
    // Eleven bytes end inside "WAVE", so the length has to be checked before the tag is compared.
    EXPECT_EQ(_IsWAV(wav.data(), 11), 0);
}

TEST_F(Sound, RawSoundIsConvertedToTheMixersFormat)
{
    // 11025 Hz 8-bit mono to 44100 Hz 16-bit stereo: 16 bytes per raw byte,
    // so 11025 raw bytes last one second.
    const int32_t s = load_sound("one.pcm", raw_sound(11025), 0);
    ASSERT_EQ(s, 0);
    // 11025 raw bytes become 44100 frames of two values. That is eight values a byte, the factor
    // by which the other tests size their sounds.
    EXPECT_EQ(values_of(s).size(), 44100u * 2);
    EXPECT_EQ(sonido[s].used, 1);
    EXPECT_EQ(load_sound("two.pcm", raw_sound(16), 257), 1);
    // 16 MiB of raw sound is the most the mixer is asked to hold.
    const std::vector<uint8_t> raw((16u << 20) + 1, 0x90);
    std::vector<uint8_t> image(raw.size() + wav_work_slack);
    ASSERT_EQ(pcm2wav(raw.data(), raw.size(), image.data(), image.size()), 0);
    EXPECT_STREQ(wav_sound_refusal(image.data(), (16u << 20) + 1 + wav_header_size), "too long");
    // The size is 0x01000001, stored low byte first, so byte 40 goes from 1 to 0 without a borrow
    // and the field reads exactly 16 MiB.
    image[40] -= 1;   // one byte fewer in the data block
    EXPECT_EQ(wav_sound_refusal(image.data(), (16u << 20) + wav_header_size), nullptr);
    EXPECT_EQ(load_sound("over.pcm", raw, 0), -1);
    EXPECT_NE(last_output.find("Mix_LoadWAV: too long"), std::string::npos) << last_output;
    EXPECT_EQ(sonido[1].loop, 1) << "the loop byte is the low byte of the argument";
}

TEST_F(Sound, PlaysAtTheFrequencyTheEffectRuleGives)
{
    struct Case {
        int32_t frequency;   // as given to sound()
        int32_t volume;
        const char* what;
    };
    const Case cases[] = {
        {256, 256, "own speed, full volume"},
        {512, 100, "twice as fast, quieter"},
        {2000, 511, "above 1024 plays at four times the speed"},
        {5, 300, "raised to 8: one thirty-second of the speed"},
        {300, 256, "a speed that is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_capture();
        const int32_t s = load_sound("s.pcm", raw_sound(256), 0);   // 2048 values
        // Slot 0 is expected on each pass though nothing here unloads the sound: the slot table
        // has to be empty again from one capture to the next.
        ASSERT_EQ(s, 0);
        const std::vector<int16_t> values = values_of(s);
        ASSERT_EQ(values.size(), 2048u);
        // The built-in takes the volume before the frequency, the reverse of the order in the
        // table.
        const int32_t ch = call("sound", {s, c.volume, c.frequency});
        ASSERT_EQ(ch, 0);
        ASSERT_TRUE(wait_silent(ch, 5000)) << "a sound that does not loop must end";
        // The recording has to run on past the end, because expect_mix wants at least as many
        // values as were predicted and only silence after them.
        sleep_ms(30);
        const int32_t f = c.frequency < 8 ? 8 : c.frequency;
        // 1024 frames take 1024 * 256 / f output frames. At f = 8 that is 32768 frames or 32
        // buffers; at 2000 it is 131 frames, which rounds down to 0 buffers. The two added buffers
        // cover the remainder and some silence.
        const int buffers = static_cast<int>(1024 * 256 / f / 1024) + 2;
        const std::vector<int16_t> mix = stop_capture();
        expect_mix(mix, predict(values, f, false, c.volume, buffers));
    }
}

TEST_F(Sound, StereoChannelsStayApartAtEverySpeed)
{
    // Left and right differ in every frame and encode the frame's number, so
    // a swap, a dropped value or a half-frame step shows at once. 3000
    // frames is no whole number of buffers: the mixer also hands the effect
    // the pieces either side of its own wrap of the sound.
    const int frames = 3000;
    std::vector<int16_t> source;
    // Left runs from 100 to 3099 and right from -100 to -9097. No value is 0, so the first 0 on
    // the left marks the end of the sound.
    for (int k = 0; k < frames; ++k) {
        source.push_back(static_cast<int16_t>(100 + k));
        source.push_back(static_cast<int16_t>(-100 - 3 * k));
    }
    for (const int32_t f : {256, 128, 512}) {
        SCOPED_TRACE("frequency " + std::to_string(f));
        start_capture();
        const int32_t s = load_sound("st.wav", wav16(2, 44100, source), 0);
        ASSERT_EQ(s, 0) << last_output;
        ASSERT_EQ(values_of(s), source) << "a 44100 Hz stereo sound reaches the mixer unchanged";
        const int32_t ch = call("sound", {s, 256, f});
        ASSERT_GE(ch, 0);
        ASSERT_TRUE(wait_silent(ch, 5000));
        sleep_ms(30);
        const std::vector<int16_t> mix = stop_capture();
        const std::vector<int16_t> heard = from_first_sound(mix);
        if (f == 256) {
            ASSERT_GE(heard.size(), source.size());
            EXPECT_TRUE(std::equal(source.begin(), source.end(), heard.begin())) << "the capture is the source";
        }
        // Left 105 means frame 5, whose right value must be -100 - 15 = -115. A blend of two
        // neighbouring frames would fail as well, so a changed speed has to repeat or skip whole
        // frames.
        for (std::size_t i = 0; i + 1 < heard.size() && heard[i] != 0; i += 2) {
            const int k = heard[i] - 100;
            ASSERT_TRUE(k >= 0 && k < frames) << "frame " << i / 2 << " left " << heard[i];
            ASSERT_EQ(heard[i + 1], -100 - 3 * k) << "frame " << i / 2 << ": right from another frame";
        }
        // The sound gives 3000 output frames at 256, 6000 at 128 and 1500 at 512, so 4, 7 and 3
        // buffers are predicted.
        expect_mix(mix, predict(source, f, false, 256, frames * 256 / f / 1024 + 2));
    }
}

TEST_F(Sound, LoopingSoundGoesOnUntilStopped)
{
    start_capture();
    const int32_t s = load_sound("loop.pcm", raw_sound(256), 1);
    const int32_t ch = call("sound", {s, 256, 256});
    ASSERT_EQ(ch, 0);
    sleep_ms(120);   // tens of buffers, many times the sound's length
    EXPECT_EQ(call("is_playing_sound", {ch}), 1);
    EXPECT_EQ(call("is_playing_sound", {-1}), 1);
    EXPECT_EQ(call("stop_sound", {ch}), 0);
    EXPECT_EQ(call("is_playing_sound", {ch}), 0);
    const std::vector<int16_t> values = values_of(s);
    sleep_ms(30);
    const std::vector<int16_t> heard = from_first_sound(stop_capture());
    std::size_t end = heard.size();
    while (end > 0 && heard[end - 1] == 0) --end;
    // More than ten passes of a one-buffer sound show that it looped. The silence demanded next
    // shows that stop_sound ended it, and not the end of the recording.
    ASSERT_GT(end, 10u * kBufferValues) << "the loop stopped early";
    EXPECT_GT(heard.size() - end, 2u * kBufferValues) << "no silence recorded after stop_sound";
    // The sound is one buffer long: at its own speed it repeats without a gap.
    const std::vector<int16_t> predicted = predict(values, 256, true, 256, static_cast<int>(end / kBufferValues) + 1);
    // One buffer more than end / kBufferValues was predicted, so a partial last buffer is covered
    // too: with 10.5 buffers heard, 11 are predicted.
    for (std::size_t i = 0; i < end; ++i) ASSERT_EQ(heard[i], predicted[i]) << "value " << i;
}

// The sound lasts a second and loops, so the silence after the change comes from the new volume
// and not from the sound's end.
TEST_F(Sound, ChangeSoundActsFromTheNextBuffer)
{
    start_capture();
    const int32_t s = load_sound("long.pcm", raw_sound(11025), 1);
    const int32_t ch = call("sound", {s, 256, 256});
    sleep_ms(40);
    EXPECT_EQ(call("change_sound", {ch, -40, 512}), ch);
    EXPECT_EQ(channels[ch].freq.load(), 512);
    EXPECT_EQ(channels[ch].volume.load(), 0) << "volume clamped into 0..511";
    sleep_ms(40);
    EXPECT_EQ(call("is_playing_sound", {ch}), 1);
    const std::vector<int16_t> heard = from_first_sound(stop_capture());
    // Volume 0 from a buffer on: the sound goes silent for good.
    std::size_t end = heard.size();
    while (end > 0 && heard[end - 1] == 0) --end;
    EXPECT_LT(end, heard.size());
    // The count starts at the sound's first value, so settings taken up halfway through a buffer
    // would leave a remainder, for example 2.5 buffers instead of 3.
    EXPECT_EQ(end % kBufferValues, 0u) << "the change falls between buffers";
}

TEST_F(Sound, EightChannelsEndTogetherAndFreeTheirChannels)
{
    start_capture();
    const int32_t s = load_sound("short.pcm", raw_sound(64), 0);
    // Channels are handed out from 0 up. The frequencies run from 256 to 256 + 64 * 7 = 704, so
    // one slot feeds eight channels at eight speeds.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(call("sound", {s, 256, 256 + 64 * i}), i);
    EXPECT_EQ(call("sound", {s, 256, 256}), -1) << "eight channels only";
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(wait_silent(i, 5000)) << "channel " << i;
    EXPECT_EQ(call("is_playing_sound", {-1}), 0);
    EXPECT_EQ(call("sound", {s, 256, 256}), 0) << "an ended sound leaves its channel free";
    stop_capture();
}

TEST_F(Sound, UnloadingAPlayingSoundStopsItAndLeavesNoEffectBehind)
{
    start_capture();
    // The loop flag keeps the sound from ending by itself, so its stop has to come from
    // unload_pcm.
    const int32_t a = load_sound("a.pcm", raw_sound(4096), 1);
    const int32_t ch = call("sound", {a, 256, 256});
    ASSERT_EQ(ch, 0);
    sleep_ms(20);
    EXPECT_EQ(call("unload_pcm", {a}), a);
    EXPECT_EQ(call("is_playing_sound", {ch}), 0);
    EXPECT_EQ(sonido[a].used, 0);
    sleep_ms(20);
    std::vector<int16_t> before = stop_capture();
    // The next sound on that channel runs the effect once: its own speed.
    start_capture();
    const int32_t b = load_sound("b.pcm", raw_sound(256), 0);
    EXPECT_EQ(b, a) << "the freed slot is taken again";
    ASSERT_EQ(call("sound", {b, 256, 256}), ch);
    ASSERT_TRUE(wait_silent(ch, 5000));
    const std::vector<int16_t> values = values_of(b);
    sleep_ms(20);
    expect_mix(stop_capture(), predict(values, 256, false, 256, 2));
    EXPECT_FALSE(from_first_sound(before).empty());
}

TEST_F(Sound, NumbersOutsideTheTablesChangeNothing)
{
    const int32_t s = load_sound("s.pcm", raw_sound(64), 1);
    struct Case {
        const char* name;
        std::vector<int32_t> params;
        int32_t result;
    };
    // Sound slots end at 127 and channels at 7, so 128 and 8 are the first numbers past each end.
    // For numbers like these sound answers -1, stop_sound and is_playing_sound answer 0, and the
    // others hand their first parameter back.
    const Case cases[] = {
        {"sound", {-1, 256, 256}, -1},        {"sound", {128, 256, 256}, -1},
        {"sound", {5, 256, 256}, -1},         // an empty slot
        {"unload_pcm", {-7}, -7},             {"unload_pcm", {1000}, 1000},
        {"stop_sound", {8}, 0},               {"stop_sound", {-2}, 0},
        {"change_sound", {64, 9, 9}, 64},     {"change_sound", {-5, 9, 9}, -5},
        {"is_playing_sound", {8}, 0},         {"is_playing_sound", {-9}, 0},
        {"is_playing_sound", {1 << 30}, 0},   {"song", {-1}, -1},
        {"song", {200}, 200},                 {"unload_song", {-3}, -3},
        {"unload_song", {128}, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (" " + std::to_string(c.params[0])));
        int32_t r = 0;
        // The braced lists have a fixed length, so each parameter count in the table needs its own
        // branch. The default reads three parameters, which is why a row with two would need a
        // case of its own.
        switch (c.params.size()) {
        case 1: r = call(c.name, {c.params[0]}); break;
        default: r = call(c.name, {c.params[0], c.params[1], c.params[2]}); break;
        }
        EXPECT_EQ(r, c.result);
    }
    EXPECT_EQ(sonido[s].used, 1);
    EXPECT_EQ(call("is_playing_sound", {-1}), 0);
}

TEST_F(Sound, FixedAnswersOfTheSoundCdAndAnimationBuiltIns)
{
    struct Case {
        const char* name;
        std::vector<int32_t> params;
        int32_t result;
    };
    const Case cases[] = {
        {"play_cd", {3, 0}, 3},           {"stop_cd", {}, 0},          {"is_playing_cd", {}, 0},
        {"start_fli", {1, 2, 3}, 0},      {"frame_fli", {}, 0},        {"end_fli", {}, 0},
        {"reset_fli", {}, 0},             {"reset_sound", {}, 0},      {"set_song_pos", {77}, 77},
        {"get_song_pos", {}, 0},          {"get_song_line", {}, 0},    {"is_playing_song", {}, 0},
        {"stop_song", {}, 0},             {"change_channel", {2, 900, -4}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t r = 0;
        switch (c.params.size()) {
        case 0: r = call(c.name, {}); break;
        case 1: r = call(c.name, {c.params[0]}); break;
        case 2: r = call(c.name, {c.params[0], c.params[1]}); break;
        default: r = call(c.name, {c.params[0], c.params[1], c.params[2]}); break;
        }
        EXPECT_EQ(r, c.result);
    }
}

TEST_F(Sound, SetVolumeClampsTheThreeVolumeCells)
{
    // Cells 4 and 8 frame the three volumes and hold values outside 0..15, so a clamp that reached
    // one cell too far would change 99 or -50.
    const int32_t cells[] = {layout::setup + 4, layout::setup + 5, layout::setup + 6, layout::setup + 7,
                             layout::setup + 8};
    const int32_t given[] = {99, 20, -3, 7, -50};
    const int32_t after[] = {99, 15, 0, 7, -50};   // only cells 5..7 are volumes
    for (int i = 0; i < 5; ++i) mem[cells[i]] = given[i];
    EXPECT_EQ(call("set_volume", {}), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(mem[cells[i]], after[i]) << "cell " << cells[i] - layout::setup;
}

TEST_F(Sound, LoadErrorsAndFullTable)
{
    expect_error(128, "load_pcm/wav", {str(kName, "missing.wav"), 0});
    expect_error(167, "load_song", {str(kName, "missing.ogg"), 0});
    EXPECT_EQ(call_ignoring(128, "load_pcm", {str(kName, "missing.wav"), 0}), -1);
    EXPECT_EQ(call_ignoring(167, "load_song", {str(kName, "missing.ogg"), 0}), -1);
    // A file too large to read counts as out of memory (a sparse file).
    {
        std::FILE* f = std::fopen("huge.pcm", "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(ftruncate(fileno(f), (1ll << 30) + 1), 0);
        std::fclose(f);
    }
    EXPECT_EQ(call_ignoring(100, "load_pcm", {str(kName, "huge.pcm"), 0}), 0);
    expect_error(100, "load_pcm/wav", {str(kName, "huge.pcm"), 0});
    // With all 128 slots used: -1, no error.
    write_file("tiny.pcm", raw_sound(8));
    testing::internal::CaptureStdout();
    for (int i = 0; i < sound_slots; ++i) ASSERT_EQ(call("load_pcm", {str(kName, "tiny.pcm"), 0}), i);
    EXPECT_EQ(call("load_pcm", {str(kName, "tiny.pcm"), 0}), -1);
    testing::internal::GetCapturedStdout();
    // The name is the game's string: "\" becomes "/" in it, as for every lookup.
    ASSERT_EQ(mkdir("sfx", 0755), 0);
    write_file("sfx/x.pcm", raw_sound(8));
    // Slot 3 is now the only free one in a full table, so the next load has to return 3.
    call("unload_pcm", {3});
    EXPECT_EQ(call("load_pcm", {str(kName, "sfx\\x.pcm"), 0}), 3);
    EXPECT_EQ(string_at_cell(kName), "sfx/x.pcm");
}

TEST_F(Sound, PackFileIsAskedFirst)
{
    write_file("boom.pcm", raw_sound(32));
    write_file("empty.pcm", {});
    write_file("bad.pcm", raw_sound(500));
    ASSERT_EQ(write_packfile("sounds.dat", {program_key(mem)}, {"boom.pcm", "empty.pcm", "bad.pcm"}), "");
    // Damage the third member's compressed bytes.
    std::vector<uint8_t> pack = read_file("sounds.dat");
    int32_t offset = 0;
    // Entry 2 starts at 24 + 2 * 28 = 80 and its data offset lies 16 bytes further, at 96. memcpy
    // reads the four bytes without needing alignment.
    std::memcpy(&offset, &pack[24 + 2 * 28 + 16], 4);
    for (int i = 2; i < 12; ++i) pack[static_cast<std::size_t>(offset + i)] ^= 0x5A;
    write_file("sounds.dat", pack);
    // Without the loose copy, boom.pcm can only come from the pack. The other two are not removed,
    // so their errors below show that the file of the same name does not stand in for a pack
    // member.
    std::remove("boom.pcm");
    busca_packfile();
    ASSERT_GT(npackfiles, 0);
    EXPECT_EQ(load_sound("elsewhere.pcm", raw_sound(16), 0), 0) << "names not in the pack come from the disk";
    testing::internal::CaptureStdout();
    // The member is found although the request names a folder and uses upper case, so neither of
    // the two may matter to the lookup.
    EXPECT_EQ(call("load_pcm", {str(kName, "sfx\\BOOM.PCM"), 0}), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(values_of(1).size(), 32u * 8);
    EXPECT_EQ(call_ignoring(200, "load_pcm", {str(kName, "empty.pcm"), 0}), 0);
    expect_error(200, "load_pcm/wav", {str(kName, "empty.pcm"), 0});
    EXPECT_EQ(call_ignoring(100, "load_song", {str(kName, "bad.pcm"), 0}), 0);
}

TEST_F(Sound, HostileWavFilesAreRefusedWithoutError)
{
    const std::vector<uint8_t> good = wav16(2, 22050, std::vector<int16_t>(400, 1000));
    // Returns a copy of the good file with some bytes replaced. In the 44-byte header the format
    // block's size is at offset 16, its tag at 20, the channel count at 22, the rate at 24 and the
    // data size at 40.
    auto with = [&](std::size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> w = good;
        std::memcpy(&w[at], bytes.data(), bytes.size());
        return w;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"header cut inside the format block", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"no data block", std::vector<uint8_t>(good.begin(), good.begin() + 36)},
        {"format block of 4 bytes", with(16, {4, 0, 0, 0})},
        {"format block longer than the file", with(16, {0xF0, 0xFF, 0xFF, 0x7F})},
        {"no channels", with(22, {0, 0})},
        {"200 channels", with(22, {200, 0})},
        {"rate 0", with(24, {0, 0, 0, 0})},
        {"rate 1 Hz: an hour of mixer memory per byte", with(24, {1, 0, 0, 0})},
        {"rate of 4 billion", with(24, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"unknown format tag", with(20, {0x34, 0x12})},
        {"garbage after the magic", [] {
             std::vector<uint8_t> g = FilesFixture::noise(300, 9);
             std::memcpy(&g[0], "RIFF", 4);
             std::memcpy(&g[8], "WAVE", 4);
             return g;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load_sound("h.wav", c.bytes, 0), -1);
    }
    // The data block may claim more than the file holds: what is there plays.
    const int32_t s = load_sound("h.wav", with(40, {0xFF, 0xFF, 0xFF, 0xFF}), 0);
    ASSERT_EQ(s, 0) << last_output;
    // 400 values are 200 frames; doubling the rate makes them 400 frames or 800 values, whatever
    // size the data block claims.
    EXPECT_EQ(values_of(s).size(), 400u * 2);   // 22050 Hz stereo to 44100 Hz stereo
    EXPECT_EQ(load_sound("g.wav", good, 0), 1);
    // Raw bytes of any content are a sound.
    EXPECT_EQ(load_sound("n.raw", noise(1000, 3), 0), 2);
    // A sound without samples loads, but the mixer will not play it; the
    // channel it was meant for stays free.
    const int32_t empty = load_sound("e.wav", wav16(1, 22050, {}), 0);
    ASSERT_EQ(empty, 3);
    EXPECT_EQ(call("sound", {empty, 256, 256}), -1);
    EXPECT_EQ(call("sound", {s, 256, 256}), 0);
}

TEST_F(Sound, WithoutAnAudioDeviceTheGameGoesOnSilently)
{
    write_file("s.pcm", raw_sound(64));
    // The device has to be closed first, because the driver named in the environment is only
    // looked at when audio is opened.
    CloseSound();
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    InitSound();
    InitSound();   // once only
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // Later tests need a driver that exists. Audio stays closed for the rest of this one, since
    // InitSound is not called again.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_FALSE(audio_open);
    EXPECT_EQ(err.find("Unable to initialize audio: "), 0u) << err;
    EXPECT_EQ(err.find("Unable to initialize audio: ", 1), std::string::npos) << "said once only";
    testing::internal::CaptureStdout();
    EXPECT_EQ(call("load_pcm", {str(kName, "s.pcm"), 0}), -1);
    EXPECT_EQ(call("load_song", {str(kName, "s.pcm"), 0}), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(call("sound", {0, 256, 256}), -1);
    EXPECT_EQ(call("is_playing_sound", {-1}), 0);
    EXPECT_EQ(call("is_playing_sound", {0}), 0);
    EXPECT_EQ(call("stop_sound", {0}), 0);
    EXPECT_EQ(call("change_sound", {0, 1, 1}), 0);
    EXPECT_EQ(call("song", {0}), 0);
    EXPECT_EQ(call("stop_song", {}), 0);
    EXPECT_EQ(call("is_playing_song", {}), 0);
    // The file is looked up before the closed device matters, so a missing one is still reported.
    EXPECT_EQ(call_ignoring(128, "load_pcm", {str(kName, "gone.pcm"), 0}), -1) << "missing files still raise 128";
    CloseSound();
}

// Sounds count in the memory budget as the mixer converted them: a sound
// whose converted samples pass the budget is refused (-1) with the budget's
// line; one that fits is counted until it is unloaded.
TEST_F(Sound, ConvertedSoundsCountInTheMemoryBudget)
{
    struct Case {
        const char* limit;
        bool fits;
    };
    // The 40000 raw bytes alone would fit in 256 KiB. Converted they take 16 bytes each, 640,000
    // in all, which is over 262,144 and under 8 MiB, so the first row is refused only if the
    // converted size is what counts.
    const Case cases[] = {{"256K", false}, {"8M", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        setenv("QORA_MEMORY_LIMIT", c.limit, 1);
        budget_reset();
        testing::internal::CaptureStderr();
        const int32_t s = load_sound("long.pcm", raw_sound(40000), 0);   // 40,000 samples at 11,025 Hz
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.fits) {
            EXPECT_GE(s, 0);
            EXPECT_GT(budget_used(), 40000u * 4);   // at least 16-bit stereo
            EXPECT_EQ(err, "");
            call("unload_pcm/wav", {s});
            EXPECT_EQ(budget_used(), 0u);
        } else {
            EXPECT_EQ(s, -1);
            EXPECT_NE(err.find("would pass the memory budget of 256 KiB"), std::string::npos) << err;
            EXPECT_EQ(budget_used(), 0u);
        }
    }
    // The environment outlasts this test, so the limit is removed and the budget reset for the
    // tests that run after it.
    unsetenv("QORA_MEMORY_LIMIT");
    budget_reset();
}
