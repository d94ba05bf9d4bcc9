// Deterministic runs: the frame clock, the frame hash and the options.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lib/builtin_fixture.h"
#include "run/capture.h"
#include "run/options.h"
#include "vm/clock.h"

namespace {

class FrameClockTest : public BuiltinFixture {};

// One frame start's clock steps.
void frame_start_clock()
{
    advance_timers();
    measure_fps();
    pace_frame();
}

TEST_F(FrameClockTest, EveryFrameLastsExactlyItsFrameTimeAndNoneIsSkipped)
{
    // Frame k starts when the clock reaches its due time, k frame times
    // summed as the pacing sums them and truncated to centiseconds, whatever
    // the wall clock does; even a game that may skip presentations skips
    // none, since nothing but the pacing moves the clock.
    struct Case {
        double frame_cs;
        int frames;
    };
    const Case cases[] = {{100.0 / 24, 240}, {100.0 / 30, 300}, {1, 100}, {25, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame_cs);
        clock_reset();
        use_frame_clock(false);
        init_clock();
        ireloj = freloj = c.frame_cs;
        max_saltos = 10;
        std::memset(mem + layout::timers, 0, sizeof(int32_t) * 10);
        double due = 0;
        int32_t previous = 0;
        for (int k = 1; k <= c.frames; ++k) {
            due += c.frame_cs;
            previous = get_reloj();
            frame_start_clock();
            ASSERT_EQ(saltar_volcado, 0) << "frame " << k;
            ASSERT_EQ(get_reloj(), static_cast<int32_t>(due)) << "frame " << k;
        }
        EXPECT_LT(std::abs(get_reloj() - c.frames * c.frame_cs), 1.01);   // no drift beyond the truncation
        // The timers were advanced at every frame start before its wait, so
        // they show the clock at which the last frame began to wait.
        EXPECT_EQ(mem[layout::timers], previous);
    }
}

TEST_F(FrameClockTest, MeasuredRateIsTheSetRate)
{
    use_frame_clock(false);
    init_clock();
    ireloj = freloj = 100.0 / 50;   // 50 frames per second
    for (int k = 0; k < 200; ++k) frame_start_clock();
    EXPECT_EQ(mem[layout::fps], 49);   // converging from below towards 50, never reaching it
}

TEST(FrameHash, IsFnv1a64OfSizePixelsAndPalette)
{
    // The published FNV-1a 64 test values.
    const struct {
        const char* text;
        uint64_t hash;
    } vectors[] = {{"", 0xcbf29ce484222325ull}, {"a", 0xaf63dc4c8601ec8cull}, {"foobar", 0x85944171f73967e8ull}};
    for (const auto& v : vectors)
        EXPECT_EQ(fnv1a_64(kFnvBasis, reinterpret_cast<const uint8_t*>(v.text), std::strlen(v.text)), v.hash) << v.text;

    // A 3 x 2 frame: width and height as 32-bit little-endian words, the
    // pixels row by row, the 768 palette bytes.
    const uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> palette(768);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i % 64);
    std::vector<uint8_t> all = {3, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 4, 5, 6};
    all.insert(all.end(), palette.begin(), palette.end());
    const uint64_t h = frame_hash(pixels, 3, 2, palette.data());
    EXPECT_EQ(h, fnv1a_64(kFnvBasis, all.data(), all.size()));

    // The same bytes in another shape, one pixel or one colour changed.
    EXPECT_NE(frame_hash(pixels, 2, 3, palette.data()), h);
    uint8_t other[6] = {1, 2, 3, 4, 5, 7};
    EXPECT_NE(frame_hash(other, 3, 2, palette.data()), h);
    palette[767] ^= 1;
    EXPECT_NE(frame_hash(pixels, 3, 2, palette.data()), h);
}

TEST(RunOptions, ReadUpToTheProgramFile)
{
    struct Case {
        std::vector<const char*> args;   // after "qora"
        int program;                     // index of the program file
        int64_t frames, every;
        const char* capture;
        const char* hash;
        bool seed_given;
        uint32_t seed;
        bool deterministic, unattended;
    };
    const Case cases[] = {
        {{"game.qor"}, 1, 0, 1, "", "", false, 1, false, false},
        {{"--frames", "10", "game.qor", "--frames", "3"}, 3, 10, 1, "", "", false, 1, true, true},
        {{"--frames=7", "--hash=h.txt", "game.qor"}, 3, 7, 1, "", "h.txt", false, 1, true, true},
        {{"--capture", "out", "--capture-every", "5", "g"}, 5, 0, 5, "out", "", false, 1, true, true},
        {{"--seed", "-1", "g"}, 3, 0, 1, "", "", true, 0xFFFFFFFFu, false, false},
        {{"--seed", "4294967295", "--record", "r.txt", "g"}, 5, 0, 1, "", "", true, 0xFFFFFFFFu, true, false},
        {{"--", "--frames"}, 2, 0, 1, "", "", false, 1, false, false},
        {{"--fast", "game.qor"}, 1, 0, 1, "", "", false, 1, false, false},   // not an option of qora's: the program file
        {{"--hash", "h"}, 3, 0, 1, "", "h", false, 1, true, true},           // no program file: the loader says so
    };
    for (const Case& c : cases) {
        std::vector<char*> argv{const_cast<char*>("qora")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        SCOPED_TRACE(c.args.front());
        RunOptions o;
        std::string error;
        EXPECT_EQ(parse_run_options(static_cast<int>(argv.size()), argv.data(), &o, &error), c.program);
        EXPECT_EQ(error, "");
        EXPECT_EQ(o.frames, c.frames);
        EXPECT_EQ(o.capture_every, c.every);
        EXPECT_EQ(o.capture_folder, c.capture);
        EXPECT_EQ(o.hash_file, c.hash);
        EXPECT_EQ(o.seed_given, c.seed_given);
        EXPECT_EQ(o.seed, c.seed);
        EXPECT_EQ(o.deterministic(), c.deterministic);
        EXPECT_EQ(o.unattended(), c.unattended);
    }
}

}  // namespace
