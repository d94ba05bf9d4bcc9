// The frame clock driven by a hand-set tick source: pacing, skipping,
// timers, the measured frame rate, the screen saver and set_fps.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "input/keyboard.h"
#include "lib/builtin_fixture.h"
#include "video/screen.h"
#include "vm/clock.h"
#include "run/lifecycle.h"

namespace {

uint32_t fake_ms = 0;
int sleeps = 0;
uint32_t fake_ticks()
{
    return fake_ms;
}
void fake_sleep(uint32_t ms)
{
    ++sleeps;
    fake_ms += ms;
}

class ClockTest : public BuiltinFixture {
public:
    void SetUp() override
    {
        BuiltinFixture::SetUp();
        saved_ticks = tick_source;
        saved_sleep = sleep_ms;
        tick_source = fake_ticks;
        sleep_ms = fake_sleep;
        fake_ms = 0;
        sleeps = 0;
        o_reloj = 0;
        init_clock();
    }
    void TearDown() override
    {
        tick_source = saved_ticks;
        sleep_ms = saved_sleep;
        ss_frame = nullptr;
        BuiltinFixture::TearDown();
    }
    // The clock steps of one frame start, after `work_cs` centiseconds of
    // game work.
    void frame_after(int work_cs)
    {
        fake_ms += static_cast<uint32_t>(work_cs * 10);
        advance_timers();
        measure_fps();
        pace_frame();
    }
    uint32_t (*saved_ticks)() = nullptr;
    void (*saved_sleep)(uint32_t) = nullptr;
};

TEST_F(ClockTest, GetRelojCountsCentisecondsOfTicks)
{
    fake_ms = 1234;
    EXPECT_EQ(get_reloj(), 123);
    fake_ms = 1239;
    EXPECT_EQ(get_reloj(), 123);
    fake_ms = 2000;
    EXPECT_EQ(get_reloj(), 200);
}

TEST_F(ClockTest, PacingSleepsUntilTheFrameIsDueAndDoesNotDrift)
{
    // An idle game at 24 frames per second: frame k starts when the clock
    // reaches its due time (k x 100 / 24, within the rounding of the sum),
    // reached by sleeping, not by polling.
    for (int k = 1; k <= 48; ++k) {
        const int32_t due = static_cast<int32_t>(freloj);
        frame_after(0);
        EXPECT_EQ(reloj, due) << "frame " << k;
        EXPECT_NEAR(reloj, k * 100.0 / 24, 1.0) << "frame " << k;
        EXPECT_EQ(saltar_volcado, 0);
    }
    EXPECT_LE(sleeps, 48 * 2);
    EXPECT_NEAR(reloj, 200, 1);   // two seconds, no drift
}

TEST_F(ClockTest, FrameNeverStartsBeforeItsDueTime)
{
    // A sleep that comes back early (1 ms short) must not start the frame.
    sleep_ms = [](uint32_t ms) { fake_ms += ms > 1 ? ms - 1 : 1; };
    for (int k = 1; k <= 10; ++k) {
        const double due = freloj;
        frame_after(0);
        EXPECT_GE(reloj, static_cast<int32_t>(due));
    }
}

TEST_F(ClockTest, LateGameSkipsPresentationsUpToMaxSaltos)
{
    struct Case {
        int32_t max;
        std::vector<int> skipped;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0, 0}},
        {2, {1, 1, 0, 1, 1, 0}},
        {1, {1, 0, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        fake_ms = 0;
        o_reloj = 0;
        init_clock();
        max_saltos = c.max;
        for (size_t f = 0; f < c.skipped.size(); ++f) {
            frame_after(10);   // every frame costs 10 cs: always late at 24 fps
            EXPECT_EQ(saltar_volcado, c.skipped[f]) << "frame " << f;
        }
    }
}

TEST_F(ClockTest, TimersAdvanceByTheRealElapsedTime)
{
    mem[layout::timers + 0] = 5;
    mem[layout::timers + 9] = -100;
    frame_after(0);    // first frame: due at 4
    frame_after(37);   // a slow frame
    EXPECT_EQ(mem[layout::timers + 0], 5 + reloj);
    EXPECT_EQ(mem[layout::timers + 9], -100 + reloj);
    EXPECT_EQ(mem[layout::timers + 4], reloj);
}

TEST_F(ClockTest, FpsConvergesTowardsTheRealRate)
{
    // Exactly 10 centiseconds per frame, starting from 24.
    const int expected[] = {22, 21, 20, 19, 18, 17, 16, 16};
    ultimo_reloj = get_reloj();
    for (const int e : expected) {
        fake_ms += 100;
        measure_fps();
        EXPECT_EQ(mem[layout::fps], e);
    }
    for (int i = 0; i < 100; ++i) {
        fake_ms += 100;
        measure_fps();
    }
    EXPECT_EQ(mem[layout::fps], 10);
}

TEST_F(ClockTest, SetFpsLimitsRateAndSkips)
{
    struct Case {
        int32_t f, s, result, saltos;
        double frame_cs;
    };
    const Case cases[] = {
        {0, 0, 4, 0, 25}, {3, 0, 4, 0, 25}, {200, 20, 100, 10, 1}, {101, 0, 100, 0, 1},
        {30, -5, 30, 0, 100.0 / 30}, {24, 3, 24, 3, 100.0 / 24}, {100, 10, 100, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "set_fps(" << c.f << ", " << c.s << ")");
        const double due = freloj;
        EXPECT_EQ(call("set_fps", {c.f, c.s}), c.result);
        EXPECT_EQ(max_saltos, c.saltos);
        EXPECT_DOUBLE_EQ(ireloj, c.frame_cs);
        EXPECT_EQ(dfps, c.result);
        EXPECT_EQ(freloj, due);   // takes effect from the next frame's pacing
    }
}

int saver_frames = 0;
void saver_three_frames()
{
    if (++saver_frames == 3) ss_exit = 1;
}

TEST_F(ClockTest, ScreenSaverRunsWhenDueAndItsCountdownRestarts)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    ss_frame = saver_three_frames;
    saver_frames = 0;
    ss_time = 3000;
    fake_ms = 1000;   // clock 100, past the countdown 0
    ss_time_counter = 0;
    copia2[5] = 77;
    check_activity();   // the input as it stands is the calm state
    ss_time_counter = 0;
    screen_saver();
    EXPECT_EQ(saver_frames, 3);
    EXPECT_EQ(copia[5], 77);                        // the background comes back
    EXPECT_EQ(ss_time_counter, get_reloj() + 3000);
    screen_saver();                                 // not again at once
    EXPECT_EQ(saver_frames, 3);
    // Input restarts the countdown: a key held since the last frame start.
    fake_ms += 20000;
    kbdFLAGS[30] = 1;
    check_activity();
    EXPECT_EQ(ss_time_counter, get_reloj() + 3000);
    kbdFLAGS[30] = 0;
    SDL_Quit();
}

TEST_F(ClockTest, ScreenSaverEndsOnInput)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    ss_frame = [] {
        ++saver_frames;
        if (saver_frames == 2) kbdFLAGS[57] = 1;   // a key goes down during the saver
        if (saver_frames > 10) ss_exit = 9;       // safety net: the test fails below
    };
    saver_frames = 0;
    fake_ms = 1000;
    ss_time_counter = 0;
    check_activity();
    ss_time_counter = 0;
    screen_saver();
    EXPECT_EQ(saver_frames, 2 + 1);   // the change is seen at the next turn of the loop
    EXPECT_EQ(ss_exit, 1);
    kbdFLAGS[57] = 0;
    SDL_Quit();
}

TEST_F(ClockTest, SaverNeedsAPluginFrameHookAndTheEnabledFlag)
{
    fake_ms = 100000;
    ss_time_counter = 0;
    screen_saver();   // no hook: nothing happens (and no SDL needed)
    ss_frame = saver_three_frames;
    ss_status = 0;
    saver_frames = 0;
    screen_saver();
    EXPECT_EQ(saver_frames, 0);
    ss_status = 1;
}

}  // namespace
