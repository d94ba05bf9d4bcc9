/*
 * Checks the angle and distance built-ins, and the sine tables, against fixed integers. Angles are
 * in thousandths of a degree, so 90000 is a quarter turn. Most tests go through rows of cases,
 * call a built-in by name through the fixture, and compare its result or the coordinates it left
 * in the process block at `mem[id]`. The table tests use no fixture, so they call `init_sin_cos`
 * before reading `seno` and `coseno`; the last test checks that start-up fills the sine table too.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "geometry/angles.h"
#include "lib/builtin_fixture.h"

using Geometry = BuiltinFixture;

TEST_F(Geometry, ComponentsAlongAnAngle)
{
    struct Case {
        int32_t angle, distance, x, y;
    };
    const Case cases[] = {
        {0, 100, 100, 0},
        {90000, 100, 0, -100},      // up is toward smaller y; cos is a tiny negative, truncated to 0
        {45000, 100, 70, -70},
        {180000, 100, -100, 0},
        {270000, 100, 0, 100},
        {360000, 100, 100, 0},
        {-45000, 100, 70, 70},
        {30000, 10, 8, -5},         // 8.66 truncated toward zero
        {0, -100, -100, 0},
        {0, INT32_MAX, INT32_MAX, 0},   // the product rounds above the range: saturated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << ", distance " << c.distance);
        // Each component is asked for twice, through the built-in and straight from the C++
        // function, so the two routes cannot drift apart.
        EXPECT_EQ(call("get_distx", {c.angle, c.distance}), c.x);
        EXPECT_EQ(call("get_disty", {c.angle, c.distance}), c.y);
        EXPECT_EQ(get_distx(c.angle, c.distance), c.x);
        EXPECT_EQ(get_disty(c.angle, c.distance), c.y);
    }
}

TEST_F(Geometry, AngleBetweenPoints)
{
    struct Case {
        const char* what;
        int32_t x0, y0, x1, y1, angle;
    };
    // Results are signed: straight below gives -90000, not 270000. For (3, -4) the rise is 4 over
    // a run of 3, and atan(4/3) is 53.130 degrees.
    const Case cases[] = {
        {"identical points", 7, -3, 7, -3, 0},
        {"right", 0, 0, 10, 0, 0},
        {"up", 0, 0, 0, -10, 90000},
        {"left", 0, 0, -10, 0, 180000},
        {"straight below", 0, 0, 0, 10, -90000},
        {"down and left", 0, 0, -1, 1, -135000},
        {"3-4-5 up and right", 0, 0, 3, -4, 53130},
        {"from another origin", 100, 100, 103, 96, 53130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call("fget_angle", {c.x0, c.y0, c.x1, c.y1}), c.angle);
    }
}

TEST_F(Geometry, DistanceHalvesFarDifferences)
{
    struct Case {
        const char* what;
        int32_t x0, y0, x1, y1, dist;
    };
    // Far differences are halved, measured and doubled again, which costs the low bit: 46001
    // becomes 23000 and returns as 46000, 46003 becomes 23001 and returns as 46002. 45999 is odd
    // yet comes back whole, so it took no halving.
    const Case cases[] = {
        {"3-4-5", 0, 0, 3, 4, 5},
        {"signs do not matter", 3, 4, 0, 0, 5},
        {"diagonal of one", 0, 0, 1, 1, 1},
        {"45999 is not halved", 0, 0, 45999, 0, 45999},
        {"46000 after one halving", 0, 0, 46000, 0, 46000},
        {"46001 loses its low bit", 0, 0, 46001, 0, 46000},
        {"46003 loses its low bit", 0, 0, 46003, 0, 46002},
        {"sum of the axes counts", 0, 0, 30000, 30000, 42426},
        {"beyond the range saturates", INT32_MIN, INT32_MIN, 0, 0, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call("fget_dist", {c.x0, c.y0, c.x1, c.y1}), c.dist);
    }
}

TEST_F(Geometry, NearAngleTurnsTheShortWayAndStopsAtTheTarget)
{
    struct Case {
        const char* what;
        int32_t angle, target, increment, result;
    };
    // The angle is first brought within half a turn of the target by whole turns, then stepped.
    // 350000 toward 10000 becomes -10000 and steps to -5000; 725000 toward 0 becomes 5000 and
    // steps to 4000. INT32_MIN has no positive counterpart in 32 bits, yet must still count as a
    // huge step that ends on the target.
    const Case cases[] = {
        {"across 0, not normalised", 350000, 10000, 5000, -5000},
        {"stops at the target", 0, 3000, 5000, 3000},
        {"sign of the increment ignored", 0, 90000, -1000, 1000},
        {"turning down", 10000, 0, 3000, 7000},
        {"turning down stops at the target", 10000, 0, 30000, 0},
        {"whole turns above", 725000, 0, 1000, 4000},
        {"whole turns below", -725000, 0, 1000, -4000},
        {"half a turn below is kept", -180000, 0, 1000, -179000},
        {"half a turn above is kept", 180000, 0, 1000, 179000},
        {"no increment", 45000, 90000, 0, 45000},
        {"most negative increment", 0, 90000, INT32_MIN, 90000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call("near_angle", {c.angle, c.target, c.increment}), c.result);
    }
}

TEST_F(Geometry, AdvanceMovesOwnProcessAlongItsAngle)
{
    struct Case {
        const char* what;
        int32_t angle, distance, coord_kind, dx, dy;
    };
    const Case cases[] = {
        {"right", 0, 10, 0, 10, 0},
        {"up", 90000, 10, 0, 0, -10},
        {"slanted: each axis truncated", 30000, 10, 0, 8, -5},
        {"in a scroll plane", 180000, 10, 1, -10, 0},
        {"a plane kind that is not moved", 0, 10, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The built-in writes the position, so each case has to start again from (100, 200).
        mem[id + layout::x] = 100;
        mem[id + layout::y] = 200;
        mem[id + layout::angle] = c.angle;
        mem[id + layout::coord_type] = c.coord_kind;
        EXPECT_EQ(call("advance", {c.distance}), 0);
        EXPECT_EQ(mem[id + layout::x], 100 + c.dx);
        EXPECT_EQ(mem[id + layout::y], 200 + c.dy);

        // x_advance takes the angle as a parameter and leaves own angle alone.
        mem[id + layout::x] = 100;
        mem[id + layout::y] = 200;
        // An angle no case uses: if `x_advance` took it instead of its parameter, the "right" case
        // would no longer end at (110, 200).
        mem[id + layout::angle] = 12345;
        EXPECT_EQ(call("x_advance", {c.angle, c.distance}), 0);
        EXPECT_EQ(mem[id + layout::x], 100 + c.dx);
        EXPECT_EQ(mem[id + layout::y], 200 + c.dy);
        EXPECT_EQ(mem[id + layout::angle], 12345);
    }
}

// Moving past INT32_MAX wraps to INT32_MIN, whereas `get_distx` saturates a component that is too
// large.
TEST_F(Geometry, AdvanceWrapsLikeTheLanguagesIntegers)
{
    mem[id + layout::x] = INT32_MAX;
    mem[id + layout::angle] = 0;
    call("advance", {1});
    EXPECT_EQ(mem[id + layout::x], INT32_MIN);
}

TEST_F(Geometry, AngleAndDistanceToAnotherProcess)
{
    mem[id + layout::x] = 10;
    mem[id + layout::y] = 20;
    // The offset from (10, 20) is (3, -4): distance 5, angle 53130.
    const int32_t other = add_process(13, 16);
    EXPECT_EQ(call("get_dist", {other}), 5);
    EXPECT_EQ(call("get_angle", {other}), 53130);
    EXPECT_EQ(call("get_dist", {id}), 0);
    EXPECT_EQ(call("get_angle", {id}), 0);

    mem[other + layout::status] = layout::status_killed;   // still there until the next frame
    EXPECT_EQ(call("get_dist", {other}), 5);
}

TEST_F(Geometry, AngleAndDistanceToWhatIsNotALiveProcessAreZero)
{
    mem[id + layout::x] = 10;
    mem[id + layout::y] = 20;
    const int32_t other = add_process(1000, 1000);
    // Added after `other`, so that one block length past it lies beyond the last block. Both
    // processes stand far from (10, 20), so a zero cannot come from coinciding points.
    const int32_t freed = add_process(2000, 2000);
    mem[freed + layout::status] = layout::status_free;
    struct Case {
        const char* what;
        int32_t p;
    };
    // `other + 3` is odd like a real identifier, so a parity test alone would let it through; it
    // must also be the start of a block.
    const Case cases[] = {
        {"no process", 0},
        {"an even value", other + 1},
        {"inside a block", other + 3},
        {"a free block", freed},
        {"after the last block", freed + iloc_len},
        {"the init process", id_init},
        {"beyond memory", INT32_MAX},
        {"negative", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call("get_dist", {c.p}), 0);
        EXPECT_EQ(call("get_angle", {c.p}), 0);
    }
}

// A turn is 4096 steps and 1.0 is 2^24 = 16777216. The truncated formula checked in the next test
// would give 16777215 at entry 1024, so the quarter points need exact values of their own.
TEST(SineTables, QuarterPointsAreExact)
{
    init_sin_cos();
    EXPECT_EQ(seno[0], 0);
    EXPECT_EQ(seno[1024], 16777216);
    EXPECT_EQ(seno[2048], 0);
    EXPECT_EQ(seno[3072], -16777216);
    EXPECT_EQ(seno[4096], 0);
    EXPECT_EQ(coseno[0], 16777216);
    EXPECT_EQ(coseno[1024], 0);
    EXPECT_EQ(coseno[2048], -16777216);
    EXPECT_EQ(coseno[3072], 0);
    EXPECT_EQ(coseno[4096], 16777216);
}

TEST(SineTables, FirstQuadrantUsesPiAs1131Over360)
{
    init_sin_cos();
    // sin(i * 1131 / 737280) * 2^24, truncated: the step is a little more
    // than 2 pi / 4096, so entry 1023 is closer to 1.0 than the true sine.
    struct Case {
        int i;
        int32_t value;
    };
    // Entry 1 tells the two steps apart: 1131 / 737280 * 2^24 is 25736.5, kept as 25736, while 2
    // pi / 4096 would give 25735.
    for (const Case c : {Case{1, 25736}, Case{100, 2563571}, Case{512, 11863502}, Case{1000, 16765869},
                         Case{1023, 16777197}}) {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(seno[c.i], c.value);
    }
}

TEST(SineTables, EveryQuadrantMirrorsTheFirst)
{
    init_sin_cos();
    // Starts at 1 and stops before 1024 because the quarter points are not mirrored values;
    // `seno[0]` serves only as the lower bound for entry 1.
    for (int i = 1; i < 1024; ++i) {
        SCOPED_TRACE(i);
        const int32_t v = seno[i];
        ASSERT_GT(v, seno[i - 1]);
        EXPECT_EQ(seno[2048 - i], v);
        EXPECT_EQ(seno[2048 + i], -v);
        EXPECT_EQ(seno[4096 - i], -v);
        EXPECT_EQ(coseno[1024 - i], v);
        EXPECT_EQ(coseno[1024 + i], -v);
        EXPECT_EQ(coseno[3072 - i], -v);
        EXPECT_EQ(coseno[3072 + i], v);
    }
}

TEST_F(Geometry, StartUpBuildsTheTables)
{
    // The tables are global and may still hold another test's values; clearing them proves that
    // `start` did the work.
    for (int32_t& v : seno) v = 0;
    start();
    EXPECT_EQ(seno[1024], 16777216);
    EXPECT_EQ(seno[1], 25736);
}
