/*
 * Checks the expression evaluator calcular, first directly on byte strings and at the end through
 * the calculate built-in on strings of the image. The run helper hands over a text with its length
 * and gets back a result code, with the number written through a pointer; value_of keeps the
 * number alone. A table fixes values and precedence, and the later tests fix the limits on program
 * length and nesting, the reasons behind a 0, and where the text stops.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "lib/builtin_fixture.h"
#include "lib/calculator.h"

namespace {

CalcResult run(const std::string& text, int32_t* value)
{
    return calcular(reinterpret_cast<const uint8_t*>(text.data()), text.size(), value);
}

int32_t value_of(const std::string& text)
{
    // The starting value is one no case expects, so a call that left the result unwritten would
    // fail its comparison instead of passing as 0.
    int32_t v = -12345;
    run(text, &v);
    return v;
}

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

TEST(Calculator, Expressions)
{
    struct Case {
        const char* text;
        int32_t value;
    };
    // An expected 0 does not tell an error from a true zero, since value_of drops the result code:
    // 1 << 40 and 1 / 0 look alike here. Bitwise operators group from the left, so 6 or 1 and 3 is
    // (6 or 1) and 3 = 7 and 3 = 3. The shift by 257 acts as a shift by 1, while 40 is not reduced
    // and clears the value.
    const Case cases[] = {
        // Quotients and remainders.
        {"7/2", 3}, {"-7/2", -3}, {"7 mod 2", 1}, {"7 % 2", 1}, {"-7 mod 2", -1}, {"7 mod -2", 1},
        {"7 / 0.5", 14}, {"-2147483648 mod -1", 0},
        // Bitwise operators, as symbols and words, all on one level.
        {"2^3", 1}, {"2 ^^ 3", 1}, {"5 xor 3", 6}, {"5 and 3", 1}, {"5 & 3", 1}, {"5 && 3", 1},
        {"5 or 2", 7}, {"5 | 2", 7}, {"5 || 2", 7}, {"2 and 3 or 4", 6}, {"6 or 1 and 3", 3},
        // Unary operators.
        {"not 0", -1}, {"!0", -1}, {"not not 5", 5}, {"--3", 3}, {"+-+3", -3}, {"- 2 * 3", -6},
        {"not 1 + 1", -1},   // not binds tighter: (not 1) + 1
        // Shifts.
        {"1 << 40", 0}, {"-1 >> 40", -1}, {"8 >> 1", 4}, {"1 << 31", INT_MIN}, {"1 << 257", 2},
        {"8 >> 1 << 2", 16}, {"1 + 2 << 1", 6}, {"1 | 2 << 1", 5},
        // Numbers.
        {"0x1F", 31}, {"0x1f", 31}, {"0X1F", 31}, {"0x", 0}, {"0xg", 0}, {"0x1F.5", 0},
        {"1.5 * 3", 4}, {".5 * 4", 2}, {"1.", 0}, {".", 0}, {"3.14159", 3}, {"2147483647.9", INT_MAX},
        {"-2.5", -2}, {"pi * 1000", 3141}, {"PI*1000", 3141}, {"0.1 + 0.2 + 0.7", 1},
        // Square roots.
        {"sqrt 16", 4}, {"sqrt(16)", 4}, {"sqrt2", 1}, {"sqrt -4", 0}, {"sqrt (0-4)", 0},
        {"sqrt 2147483647", 46340}, {"sqrt 2147483648", 0}, {"sqrt sqrt 16", 2}, {"sqrt 9 + 1", 4},
        // Grouping and associativity.
        {"2*(3+4)", 14}, {"10-2-3", 5}, {"100/10/5", 2}, {"(1)", 1}, {"((((7))))", 7}, {"  7  ", 7},
        {"7 MOD 2", 1}, {"SQRT 16", 4},
        // Errors give 0.
        {"2 + * 3", 0}, {"(1 + 2", 0}, {"1 + 2)", 0}, {"3 < 4", 0}, {"3 > 4", 0}, {"1 / 0", 0},
        {"7 mod 0", 0}, {"7 mod 0.5", 0}, {"", 0}, {"()", 0}, {"1 2", 0}, {"foo", 0}, {"\t7", 0},
        {"7 =", 0}, {"sqrt", 0}, {"-", 0},
        // Saturation.
        {"4294967296", INT_MAX}, {"-4294967296", INT_MIN}, {"0xFFFFFFFF", INT_MAX},
        {"0xFFFFFFFF >> 4", 134217727},   // integer operands saturate too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(value_of(c.text), c.value);
    }
}

TEST(Calculator, TheProgramHoldsSixtyFourEntries)
{
    // n ones added: n numbers and n - 1 additions.
    EXPECT_EQ(value_of("1" + repeat("+1", 31)), 32);          // 63 entries
    EXPECT_EQ(value_of("-(1" + repeat("+1", 31) + ")"), -32); // 64 entries: the last that fits
    int32_t v = -1;
    EXPECT_EQ(run("1" + repeat("+1", 32), &v), calc_too_long);   // 65 entries
    EXPECT_EQ(v, 0);
    EXPECT_EQ(run(repeat("-", 64) + "1", &v), calc_too_long);     // 65: the number and 64 negations
    EXPECT_EQ(run("1" + repeat("+1", 5000), &v), calc_too_long);
    EXPECT_EQ(v, 0);
}

TEST(Calculator, NestingIsBounded)
{
    int32_t v = -1;
    // Depth 256 is the last one accepted; one more pair must report calc_too_deep and still write
    // 0.
    EXPECT_EQ(run(repeat("(", 256) + "5" + repeat(")", 256), &v), calc_ok);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(run(repeat("(", 257) + "5" + repeat(")", 257), &v), calc_too_deep);
    EXPECT_EQ(v, 0);
    // Far deeper than any machine stack could follow by recursion.
    EXPECT_EQ(run(repeat("(", 1000000), &v), calc_too_deep);
    // Prefix operators nest like parentheses, so a long chain of them must hit the same bound.
    EXPECT_EQ(run(repeat("sqrt ", 1000000) + "1", &v), calc_too_deep);
    EXPECT_EQ(run(repeat("not ", 1000000) + "1", &v), calc_too_deep);
}

TEST(Calculator, ReasonsForZero)
{
    struct Case {
        const char* text;
        CalcResult why;
    };
    for (const Case c : {Case{"1 +", calc_bad_syntax}, Case{"1 / 0", calc_bad_operand}, Case{"sqrt(0-1)", calc_bad_operand},
                         Case{"2 mod 0", calc_bad_operand}, Case{"1 + 2", calc_ok}}) {
        SCOPED_TRACE(c.text);
        int32_t v = -1;
        EXPECT_EQ(run(c.text, &v), c.why);
    }
    // Digits beyond the double range give infinity, and infinity minus
    // itself is not a number.
    const std::string huge(400, '9');
    // 400 nines parse to infinity, which saturates to INT_MAX and counts as a success; the
    // subtraction is the case with no number to saturate.
    int32_t v = -1;
    EXPECT_EQ(run(huge, &v), calc_ok);
    EXPECT_EQ(v, INT_MAX);
    EXPECT_EQ(run(huge + "-" + huge, &v), calc_not_a_number);
    EXPECT_EQ(v, 0);
}

TEST(Calculator, TheTextEndsAtItsNulOrItsLength)
{
    const char text[] = "1+2\0+100";
    int32_t v = 0;
    // The length passed is 8, beyond the inner NUL, so the answer 3 shows that the NUL ends the
    // text. With length 2 below, 12345 reads as 12 because the length comes first.
    EXPECT_EQ(calcular(reinterpret_cast<const uint8_t*>(text), sizeof text - 1, &v), calc_ok);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(calcular(reinterpret_cast<const uint8_t*>("12345"), 2, &v), calc_ok);
    EXPECT_EQ(v, 12);
}

using CalculateBuiltin = BuiltinFixture;

TEST_F(CalculateBuiltin, ReadsAStringOfTheImage)
{
    put_string(kStrings, "2 * (20 + 1)");
    EXPECT_EQ(call("calculate", {kStrings}), 42);
    put_string(kStrings, "2 +");
    EXPECT_EQ(call("calculate", {kStrings}), 0);
    EXPECT_EQ(call("calculate", {'7'}), 7);   // a character is its one-character string
    EXPECT_EQ(call("calculate", {0}), 0);     // the empty string
}
