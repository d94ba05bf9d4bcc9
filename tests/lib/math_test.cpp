/*
 * Exercises the arithmetic built-ins through the dispatch table and the random generator through
 * direct calls. Angles and trigonometric values are integers in thousandths, so the tables fix
 * both the function and its truncation. The generator tests write the shared array seed, whose
 * byte 127 holds the position, step it with rnd and compare the states. The rand built-in draws on
 * the same array, so a test that needs a known sequence has to set the state first.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "lib/builtin_fixture.h"
#include "lib/math.h"

using Math = BuiltinFixture;

TEST_F(Math, SquareRootOfTheAbsoluteValue)
{
    struct Case {
        int32_t x, root;
    };
    // 46340 squared is 2147395600 and 46341 squared passes INT32_MAX, so the root is rounded down.
    // INT32_MIN has no positive counterpart in 32 bits, and its expected root is 0.
    for (const Case c : {Case{16, 4}, Case{-16, 4}, Case{15, 3}, Case{0, 0}, Case{1, 1}, Case{INT32_MAX, 46340},
                         Case{INT32_MIN, 0}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(call("sqrt", {c.x}), c.root);
    }
}

TEST_F(Math, PowerWrapsAt32Bits)
{
    struct Case {
        int32_t base, n, power;
    };
    // Products keep their low 32 bits: 2 to the 31st lands on INT32_MIN and 2 to the 32nd on 0. A
    // negative exponent gives 0, and 0 to the power 0 gives 1.
    const Case cases[] = {
        {2, 10, 1024},
        {3, 0, 1},
        {0, 0, 1},
        {3, -1, 0},
        {5, 1, 5},
        {-2, 3, -8},
        {2, 31, INT32_MIN},
        {2, 32, 0},
        {3, 21, 1870418611},   // 10460353203 modulo 2^32
        {-1, INT32_MAX, -1},   // a huge exponent takes no time
        {2, INT32_MAX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << " ^ " << c.n);
        EXPECT_EQ(call("pow", {c.base, c.n}), c.power);
    }
}

TEST_F(Math, SineAndCosineTimesAThousand)
{
    struct Case {
        int32_t angle, sine, cosine;
    };
    // 90000 is 90 degrees and 1000 is 1.0. The cosine of 45 degrees is 0.7071, so 707.1 is cut to
    // 707, and the sine of a thousandth of a degree is too small to show.
    const Case cases[] = {
        {0, 0, 1000},
        {90000, 1000, 0},   // the single-precision cosine is a tiny negative, truncated to 0
        {30000, 500, 866},
        {-30000, -500, 866},
        {45000, 707, 707},
        {180000, 0, -1000},
        {360000, 0, 1000},
        {1, 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(call("sin", {c.angle}), c.sine);
        EXPECT_EQ(call("cos", {c.angle}), c.cosine);
    }
}

TEST_F(Math, TangentSaturatesAtTheQuarterTurns)
{
    struct Case {
        int32_t angle, tangent;
    };
    // At a quarter turn the sign of the limit comes from the angle after it is brought within a
    // half turn: 270000 - 360000 = -90000 gives INT32_MIN, and 450000 - 360000 = 90000 gives
    // INT32_MAX.
    const Case cases[] = {
        {90000, INT32_MAX},
        {-90000, INT32_MIN},
        {270000, INT32_MIN},   // brought to -90000 first
        {450000, INT32_MAX},
        {45000, 1000},
        {-45000, -1000},
        {135000, -1000},
        {225000, 1000},        // as -135000
        {0, 0},
        {180000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(call("tan", {c.angle}), c.tangent);
    }
}

TEST_F(Math, InverseFunctionsGiveAngles)
{
    struct Case {
        int32_t v, asine, acosine, atangent;
    };
    // Inputs are thousandths too: 500 means 0.5, whose arc sine is 30 degrees and whose arc
    // tangent is 26.565.
    const Case cases[] = {
        {1000, 90000, 0, 45000},
        {-1000, -90000, 180000, -45000},
        {500, 30000, 60000, 26565},
        {0, 0, 90000, 0},
        {-500, -30000, 120000, -26565},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(call("asin", {c.v}), c.asine);
        EXPECT_EQ(call("acos", {c.v}), c.acosine);
        EXPECT_EQ(call("atan", {c.v}), c.atangent);
    }
    // atanf(2147483.647) rounds to 1.57079589 radians: 89999.97 thousandths.
    EXPECT_EQ(call("atan", {INT32_MAX}), 89999);
}

TEST_F(Math, ArcSineAndCosineOutsideTheRangeAreError171)
{
    for (const char* name : {"asin", "acos"}) {
        for (const int32_t v : {1001, -1001, INT32_MIN}) {
            SCOPED_TRACE(testing::Message() << name << "(" << v << ")");
            // Error 171 is tried both ways: suppressed, the call must finish with 0; otherwise it
            // must end the run and print the number. 1001 and -1001 are the nearest values outside
            // the range.
            EXPECT_EQ(call_ignoring(171, name, {v}), 0);
            std::string out;
            EXPECT_TRUE(ends_run(name, {v}, &out));
            EXPECT_NE(out.find("Error 171"), std::string::npos) << out;
        }
    }
}

TEST_F(Math, ArcTangentOfAPoint)
{
    struct Case {
        int32_t y, x, angle;
    };
    for (const Case c : {Case{1, 0, 90000}, Case{0, -1, 180000}, Case{0, 0, 0}, Case{-1, 0, -90000},
                         Case{1, 1, 45000}, Case{-1, -1, -135000}, Case{0, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << "(" << c.y << ", " << c.x << ")");
        EXPECT_EQ(call("atan2", {c.y, c.x}), c.angle);
    }
}

// The generator from a hand-made state, stepped by hand:
//   all bytes 0, position 0 -> steps give 1 (S[0]), 1 (S[1]), 2 (S[2]), 3 (S[4]).
TEST(Generator, StepsFollowThePosition)
{
    // The expected steps follow one rule: with position p, q = (p + S[p]) mod 128, where 127
    // becomes 0; then S[q] grows by p + 1 and is the result, and q is the new position. The fourth
    // step has p = 2 and S[2] = 2, so q = 4 and S[4] = 0 + 2 + 1 = 3.
    std::memset(seed, 0, sizeof seed);
    EXPECT_EQ(rnd(), 1);
    EXPECT_EQ(seed[127], 0);
    EXPECT_EQ(rnd(), 1);
    EXPECT_EQ(seed[127], 1);
    EXPECT_EQ(rnd(), 2);
    EXPECT_EQ(seed[127], 2);
    EXPECT_EQ(rnd(), 3);
    EXPECT_EQ(seed[127], 4);
    EXPECT_EQ(seed[4], 3);
}

TEST(Generator, PositionNeverBecomes127)
{
    // Position 127 with S[127] = 127: (127 + 127) mod 128 = 126;
    // the value is (255 + 127 + 1) mod 256 = 127.
    std::memset(seed, 255, sizeof seed);
    seed[127] = 127;
    EXPECT_EQ(rnd(), 127);
    EXPECT_EQ(seed[127], 126);
    // Position 0 with S[0] = 127 would give 127, which becomes 0.
    std::memset(seed, 0, sizeof seed);
    seed[0] = 127;
    EXPECT_EQ(rnd(), 128);   // S[0] + 0 + 1, since q = 0
    EXPECT_EQ(seed[127], 0);
    EXPECT_EQ(seed[0], 128);
}

TEST(Generator, SeedingFillsTheValueAndDiscards2048Steps)
{
    struct Case {
        int32_t value;
        uint8_t b0, b1, b2, b3;
    };
    for (const Case c : {Case{-1, 255, 255, 255, 255}, Case{0x12345678, 0x78, 0x56, 0x34, 0x12},
                         Case{static_cast<int32_t>(0x80000001u), 0x01, 0, 0, 0x80}}) {
        SCOPED_TRACE(c.value);
        uint8_t expected[seed_len];
        for (int i = 0; i < seed_len; i += 4) {
            expected[i] = c.b0;
            expected[i + 1] = c.b1;
            expected[i + 2] = c.b2;
            expected[i + 3] = c.b3;
        }
        // Byte 127 gets b3, the top byte of the value, without its high bit: 255 becomes 127 and
        // 0x80 becomes 0.
        expected[127] &= 127;   // the first position is 0..127
        std::memcpy(seed, expected, sizeof seed);
        for (int i = 0; i < 2048; ++i) rnd();
        std::memcpy(expected, seed, sizeof seed);
        init_rnd(c.value);
        EXPECT_EQ(std::memcmp(seed, expected, sizeof seed), 0);
    }
}

TEST(Generator, RandomNumberFromFourSteps)
{
    // The steps from the all-zero state give 1, 1, 2, 3, so
    // R = 1 * 2^24 + 1 * 2^16 + 2 * 2^8 + 3 = 16843267.
    struct Case {
        int lower, upper, result;
    };
    // The range -2147483641..2147483641 also expects R unreduced, although its width would wrap to
    // -13 and give the lower bound plus 12. For -5..5, R mod 11 is 1, hence -4.
    const Case cases[] = {
        {INT_MIN, INT_MAX, 16843267},       // the full range gives R itself
        {-2147483641, 2147483641, 16843267},
        {0, 99, 67},
        {99, 0, 67},                        // bounds in either order
        {10, 10, 10},
        {-5, 5, -4},                        // -5 + R mod 11
        {-2147483640, INT_MAX, -2147483637},   // the width wrapped to -8: -2147483640 + R mod -8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lower << ".." << c.upper);
        std::memset(seed, 0, sizeof seed);
        EXPECT_EQ(qor_rand(c.lower, c.upper), c.result);
    }
}

TEST(Generator, OnlySevenBitsOfTheFirstStepCount)
{
    // S[0] = S[71] = 199, the rest 0, position 0: the steps give 200, 72, 16
    // and 88, so R = (200 mod 128) * 2^24 + 72 * 2^16 + 16 * 2^8 + 88.
    std::memset(seed, 0, sizeof seed);
    seed[0] = 199;
    seed[71] = 199;
    EXPECT_EQ(qor_rand(INT_MIN, INT_MAX), 1212682328);
}

TEST_F(Math, RandStaysInItsRangeAndRepeatsWithTheSeed)
{
    EXPECT_EQ(call("rand_seed", {1234}), 1234);
    std::vector<int32_t> first;
    for (int i = 0; i < 200; ++i) {
        const int32_t r = call("rand", {10, 1});
        EXPECT_GE(r, 1);
        EXPECT_LE(r, 10);
        first.push_back(r);
        // The draw from a one-value range is repeated in the second loop, so both loops make the
        // same calls and stay comparable whether or not that draw takes steps.
        EXPECT_EQ(call("rand", {5, 5}), 5);
    }
    call("rand_seed", {1234});
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(call("rand", {1, 10}), first[static_cast<size_t>(i)]) << i;   // (10, 1) is (1, 10)
        call("rand", {5, 5});
    }
}

TEST_F(Math, RandTakesFourStepsOfTheSharedGenerator)
{
    init_rnd(99);
    uint8_t copy[seed_len];
    std::memcpy(copy, seed, sizeof seed);
    call("rand", {0, 1000});
    uint8_t after[seed_len];
    std::memcpy(after, seed, sizeof seed);
    // Going back to the saved state and taking four steps by hand must give the state the built-in
    // left; a fifth step or a skipped one would show as a difference.
    std::memcpy(seed, copy, sizeof seed);
    for (int i = 0; i < 4; ++i) rnd();
    EXPECT_EQ(std::memcmp(seed, after, sizeof seed), 0);
}
