#include <cstdlib>
#include <string>
#include <vector>

#include "audio/audio_fixture.h"
#include "audio/sound.h"
#include "vm/budget.h"

namespace {

// Index of the first value v at or after `from`; npos when none.
std::size_t find_value(const std::vector<int16_t>& mix, int16_t v, std::size_t from = 0)
{
    for (std::size_t i = from; i < mix.size(); ++i)
        if (mix[i] == v) return i;
    return std::string::npos;
}

}  // namespace

class Song : public AudioFixture {
public:
    // A quarter of a second at 44100 Hz stereo, every value `level`.
    static std::vector<uint8_t> wav_song(int16_t level)
    {
        return wav16(2, 44100, std::vector<int16_t>(44100 / 2, level));
    }
    int32_t load(const std::string& name, int32_t loop)
    {
        testing::internal::CaptureStdout();
        const int32_t s = call("load_song", {str(kName, name), loop});
        testing::internal::GetCapturedStdout();
        return s;
    }
    // An OGG made from a WAV song by the encoder, or false when there is none.
    bool make_ogg(const std::string& name, int16_t level)
    {
        write_file("for_ogg.wav", wav_song(level));
        const std::string cmd = "oggenc -Q -o '" + name + "' for_ogg.wav";
        return std::system(cmd.c_str()) == 0;
    }
};

TEST_F(Song, WavSongPlaysOnceOrLoopsAndStops)
{
    start_capture();
    write_file("once.wav", wav_song(3000));
    write_file("loop.wav", wav_song(-2000));
    const int32_t once = load("once.wav", 0);
    const int32_t loop = load("loop.wav", 1);
    ASSERT_EQ(once, 0);
    ASSERT_EQ(loop, 1);
    EXPECT_EQ(call("is_playing_song", {}), 0);
    EXPECT_EQ(call("song", {once}), once);
    EXPECT_EQ(call("is_playing_song", {}), 1);
    EXPECT_TRUE(wait_song_end(5000)) << "a song loaded with loop 0 ends";
    EXPECT_EQ(call("song", {loop}), loop);
    sleep_ms(400);   // several times the song's length at the disk driver's pace
    EXPECT_EQ(call("is_playing_song", {}), 1) << "a looping song goes on";
    EXPECT_EQ(call("stop_song", {}), 0);
    EXPECT_EQ(call("is_playing_song", {}), 0);
    sleep_ms(20);
    const std::vector<int16_t> mix = stop_capture();
    // Both songs reached the mixer's output unchanged, the first before the second.
    const std::size_t first = find_value(mix, 3000);
    ASSERT_NE(first, std::string::npos);
    const std::size_t second = find_value(mix, -2000, first);
    ASSERT_NE(second, std::string::npos);
    std::size_t looped = 0;
    for (std::size_t i = second; i < mix.size(); ++i) looped += mix[i] == -2000;
    EXPECT_GT(looped, 2u * 44100 / 2) << "the looping song played more than twice its length";
}

TEST_F(Song, OggSongLoadsPlaysAndStops)
{
    if (!make_ogg("tune.ogg", 6000)) GTEST_SKIP() << "no OGG encoder (oggenc, from vorbis-tools)";
    start_capture();
    const int32_t s = load("tune.ogg", 0);
    ASSERT_EQ(s, 0);
    EXPECT_EQ(call("song", {s}), s);
    EXPECT_EQ(call("is_playing_song", {}), 1);
    EXPECT_TRUE(wait_song_end(5000));
    const int32_t again = load("tune.ogg", 1);
    EXPECT_EQ(again, 1);
    call("song", {again});
    sleep_ms(250);
    EXPECT_EQ(call("is_playing_song", {}), 1);
    EXPECT_EQ(call("unload_song", {again}), again);
    EXPECT_EQ(call("is_playing_song", {}), 0) << "unloading the playing song stops it";
    EXPECT_EQ(cancion[again].bytes, nullptr);
    const std::vector<int16_t> mix = stop_capture();
    // A lossy copy of a constant level: most of it near 6000.
    std::size_t near = 0;
    for (const int16_t v : mix) near += v > 5000 && v < 7000;
    EXPECT_GT(near, 44100u / 4) << "less than half of the song was heard";
}

TEST_F(Song, SongStopsTheOneThatPlays)
{
    start_capture();
    write_file("a.wav", wav_song(1111));
    write_file("b.wav", wav_song(2222));
    const int32_t a = load("a.wav", 1), b = load("b.wav", 1);
    call("song", {a});
    sleep_ms(60);
    call("song", {b});
    sleep_ms(60);
    call("song", {200});   // no such song: the music goes on
    EXPECT_EQ(call("is_playing_song", {}), 1);
    const std::vector<int16_t> mix = stop_capture();
    const std::size_t first_b = find_value(mix, 2222);
    ASSERT_NE(first_b, std::string::npos);
    EXPECT_EQ(find_value(mix, 1111, first_b), std::string::npos) << "the first song went on";
}

TEST_F(Song, BytesTheMusicLoaderCannotReadTakeNoSlot)
{
    const std::vector<uint8_t> good = wav_song(5);
    std::vector<uint8_t> short_format = good;
    short_format[16] = 2;   // a format block of 2 bytes
    std::vector<uint8_t> no_data(good.begin(), good.begin() + 36);
    std::vector<uint8_t> huge_block = good;
    huge_block[36] = 'J';   // the data block renamed: a block that claims 2 GB
    huge_block[40] = 0xFF;
    huge_block[43] = 0x7F;
    const std::vector<uint8_t> cases[] = {noise(2000, 5), short_format, no_data, huge_block, {}};
    for (const auto& bytes : cases) {
        write_file("bad.mus", bytes);
        EXPECT_EQ(load("bad.mus", 0), -1) << bytes.size() << " bytes";
    }
    write_file("good.wav", good);
    EXPECT_EQ(load("good.wav", 0), 0) << "no slot was taken by a refused song";
}

// A song's bytes count in the memory budget while it is loaded: a song
// file larger than the room left is refused as out of memory (error 100)
// with the budget's line.
TEST_F(Song, SongsCountInTheMemoryBudget)
{
    const std::vector<uint8_t> wav = wav_song(3000);   // 44,144 bytes
    write_file("tune.wav", wav);
    struct Case {
        const char* limit;
        bool fits;
    };
    const Case cases[] = {{"40K", false}, {"1M", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        setenv("QORA_MEMORY_LIMIT", c.limit, 1);
        budget_reset();
        testing::internal::CaptureStderr();
        const int32_t s = c.fits ? load("tune.wav", 0) : call_ignoring(100, "load_song", {str(kName, "tune.wav"), 0});
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.fits) {
            EXPECT_GE(s, 0);
            EXPECT_EQ(budget_used(), wav.size());
            call("unload_song", {s});
            EXPECT_EQ(budget_used(), 0u);
        } else {
            EXPECT_EQ(s, 0);
            EXPECT_NE(err.find("would pass the memory budget of 40 KiB"), std::string::npos) << err;
            EXPECT_EQ(budget_used(), 0u);
        }
    }
    unsetenv("QORA_MEMORY_LIMIT");
    budget_reset();
}
