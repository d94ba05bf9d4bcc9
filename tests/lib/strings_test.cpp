/*
 * Drives the string built-ins on texts in the image and checks results, contents and refusals. A
 * string value is either a cell number or a small number that stands for a one-character string.
 * The destination of strcpy, strcat, strset and strdel is a variable: the cell before its text
 * must hold a tag with the capacity, or error 164 refuses the write, and a result that does not
 * fit gives error 140. Most tests use one variable at kVar and two headerless strings at kSrc and
 * kOther, rewritten for each case.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "lib/builtin_fixture.h"
#include "lib/strings.h"

namespace {

// The header occupies kStrings itself, so the text starts one cell later. The three texts lie
// about 400 cells apart, far more than the largest capacity given to kVar, 20 characters, needs.
constexpr int32_t kVar = BuiltinFixture::kStrings + 1;   // a string variable (header at kStrings)
constexpr int32_t kSrc = BuiltinFixture::kStrings + 400;  // a read-only string (no header)
constexpr int32_t kOther = BuiltinFixture::kStrings + 800;

}  // namespace

class Strings : public BuiltinFixture {
public:
    // A variable holding `text` with room for `capacity` characters.
    void variable(const std::string& text, int32_t capacity) { put_string(kVar, text, capacity); }
    void literal(int32_t c, const std::string& text)
    {
        // The zero wipes a header or text bytes left there by an earlier case, so the string
        // carries no tag.
        mem[c - 1] = 0;   // no header
        put_string(c, text);
    }
    // The error `number` is reported, and with it suppressed the destination
    // is unchanged and stands as the result.
    void expect_refused(int number, const char* name, std::initializer_list<int32_t> params)
    {
        // The contents are saved before either call, so the final comparison covers both the
        // reported and the suppressed refusal. It reads kVar whatever the parameters are, so the
        // first parameter has to be kVar.
        const std::string before = string_at_cell(kVar);
        std::string out;
        EXPECT_TRUE(ends_run(name, params, &out));
        EXPECT_NE(out.find("Error " + std::to_string(number) + " (" + name + ")"), std::string::npos) << out;
        EXPECT_EQ(call_ignoring(number, name, params), *params.begin());
        EXPECT_EQ(string_at_cell(kVar), before);
    }
};

TEST_F(Strings, CopyFitsTheCapacity)
{
    struct Case {
        const char* what;
        std::string source;
        std::string expected;
    };
    const Case cases[] = {
        {"exactly the capacity", "0123456789", "0123456789"},
        {"shorter", "abc", "abc"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        variable("old", 10);   // header 0xDAD00009
        // The low part of the header is the capacity minus one: 10 characters are stored as 9
        // beside the tag.
        EXPECT_EQ(static_cast<uint32_t>(mem[kVar - 1]), 0xDAD00009u);
        literal(kSrc, c.source);
        EXPECT_EQ(call("strcpy", {kVar, kSrc}), kVar);
        EXPECT_EQ(string_at_cell(kVar), c.expected);
    }
}

TEST_F(Strings, CopyOfACharacterMakesAOneCharacterString)
{
    variable("longer text", 20);
    EXPECT_EQ(call("strcpy", {kVar, 'A'}), kVar);
    EXPECT_EQ(string_at_cell(kVar), "A");
    // Character 0 is a string whose first byte is already the NUL, so copying it empties the
    // variable.
    EXPECT_EQ(call("strcpy", {kVar, 0}), kVar);
    EXPECT_EQ(string_at_cell(kVar), "");
}

TEST_F(Strings, CopyRefusals)
{
    variable("old", 10);
    literal(kSrc, "0123456789A");   // 11 characters
    expect_refused(140, "strcpy", {kVar, kSrc});
    mem[kVar - 1] = 12345;          // not a string variable
    expect_refused(164, "strcpy", {kVar, 'A'});
    mem[kVar - 1] = static_cast<int32_t>(0xDAE00009u);   // a near miss of the tag
    expect_refused(164, "strcpy", {kVar, 'A'});
}

TEST_F(Strings, DestinationsWithoutAHeaderCellAreNotVariables)
{
    // Cell 0 has no cell before it.
    std::string out;
    EXPECT_TRUE(ends_run("strcpy", {0, 'A'}, &out));
    EXPECT_NE(out.find("Error 164"), std::string::npos) << out;
    EXPECT_EQ(call_ignoring(164, "strset", {0, 'A'}), 0);
}

TEST_F(Strings, ConcatenationChecksTheWholeResult)
{
    struct Case {
        const char* what;
        std::string start;
        int32_t added;   // a character, or kSrc for the string below
        std::string source;
        std::string expected;   // empty: error 140
    };
    // The capacity is 6: abcd and ef fill it exactly, abcde and fg need 7. A character is checked
    // as one more position even when it is 0, so a full variable refuses it, while an empty string
    // adds nothing and passes.
    const Case cases[] = {
        {"string appended", "abc", kSrc, "def", "abcdef"},
        {"up to the capacity", "abcd", kSrc, "ef", "abcdef"},
        {"one past the capacity", "abcde", kSrc, "fg", ""},
        {"character appended", "abc", 'x', "", "abcx"},
        {"character onto a full variable", "abcdef", 'x', "", ""},
        {"character 0 still needs room", "abcdef", 0, "", ""},
        {"character 0 onto room appends nothing", "abc", 0, "", "abc"},
        {"empty string onto a full variable", "abcdef", kSrc, "", "abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        variable(c.start, 6);
        literal(kSrc, c.source);
        // An empty expected text marks a refusal here, so no case of this table can ask for an
        // empty result.
        if (c.expected.empty()) {
            expect_refused(140, "strcat", {kVar, c.added});
        } else {
            EXPECT_EQ(call("strcat", {kVar, c.added}), kVar);
            EXPECT_EQ(string_at_cell(kVar), c.expected);
        }
    }
    mem[kVar - 1] = 0;
    expect_refused(164, "strcat", {kVar, 'x'});
}

TEST_F(Strings, LengthAndFirstCharacter)
{
    literal(kSrc, "hello");
    literal(kOther, "");
    EXPECT_EQ(call("strlen", {kSrc}), 5);
    EXPECT_EQ(call("strlen", {kOther}), 0);
    EXPECT_EQ(call("strlen", {0}), 1);   // a character, even 0
    EXPECT_EQ(call("strlen", {'A'}), 1);
    literal(kSrc, "AB");
    EXPECT_EQ(call("char", {kSrc}), 65);
    EXPECT_EQ(call("char", {66}), 66);
}

TEST_F(Strings, ComparisonIsBytewiseAndUnsigned)
{
    struct Case {
        const char* what;
        std::string a, b;
        int sign;
    };
    // Byte 0x80 is 128 and 'a' is 97, so it sorts after; read as a signed char it would be -128
    // and sort before.
    const Case cases[] = {
        {"less", "abc", "abd", -1},
        {"equal", "abc", "abc", 0},
        {"prefix sorts first", "ab", "abc", -1},
        {"after", "b", "abc", 1},
        {"bytes are unsigned", "\x80", "a", 1},
        {"empty", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        literal(kSrc, c.a);
        literal(kOther, c.b);
        const int32_t r = call("strcmp", {kSrc, kOther});
        // Reduces the result to -1, 0 or 1, since the cases fix its sign and not its size.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
    literal(kSrc, "A");
    EXPECT_EQ(call("strcmp", {kSrc, 'A'}), 0);   // a character is its one-character string
    literal(kSrc, "");
    EXPECT_EQ(call("strcmp", {kSrc, 0}), 0);
    EXPECT_LT(call("strcmp", {0, 'A'}), 0);
}

TEST_F(Strings, SearchingForCharactersAndStrings)
{
    literal(kSrc, "hello");
    struct Case {
        const char* what;
        const char* name;
        int32_t what_value;   // a character, or kOther for `text`
        std::string text;
        int32_t position;
    };
    // strchr takes a string as a set and gives the first position in hello that matches a member,
    // so xyzo finds o at 4. Character 0 matches the closing NUL at position 5, the length, whereas
    // an empty set finds nothing and an empty substring is found at 0.
    const Case cases[] = {
        {"character", "strchr", 'l', "", 2},
        {"first of a set", "strchr", kOther, "xyzo", 4},
        {"character 0 finds the end", "strchr", 0, "", 5},
        {"missing character", "strchr", 'q', "", -1},
        {"empty set", "strchr", kOther, "", -1},
        {"substring", "strstr", kOther, "lo", 3},
        {"empty substring", "strstr", kOther, "", 0},
        {"whole string", "strstr", kOther, "hello", 0},
        {"longer than the string", "strstr", kOther, "hello!", -1},
        {"missing substring", "strstr", kOther, "xyz", -1},
        {"character as substring", "strstr", 'e', "", 1},
        {"character 0 as substring", "strstr", 0, "", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        literal(kOther, c.text);
        EXPECT_EQ(call(c.name, {kSrc, c.what_value}), c.position);
    }
    // A character searched in is its one-character string.
    EXPECT_EQ(call("strchr", {'h', 'h'}), 0);
    EXPECT_EQ(call("strstr", {'h', 'x'}), -1);
}

TEST_F(Strings, SetFillsTheWholeCapacity)
{
    variable("ab", 5);
    // The fill runs to the capacity of 5, past the end of the old two-character text.
    EXPECT_EQ(call("strset", {kVar, 'z'}), kVar);
    EXPECT_EQ(string_at_cell(kVar), "zzzzz");
    literal(kSrc, "qrs");
    call("strset", {kVar, kSrc});   // a string gives its first character
    EXPECT_EQ(string_at_cell(kVar), "qqqqq");
    mem[kVar - 1] = 7;
    expect_refused(164, "strset", {kVar, 'z'});
}

TEST_F(Strings, CaseChangesUseTheTables)
{
    struct Case {
        const char* what;
        const char* name;
        std::string text, expected;
    };
    // Bytes are replaced one for one, so lengths stay the same. The mapping does not run both
    // ways: 0x83 becomes A under strupr, but strlwr leaves it alone.
    const Case cases[] = {
        {"letters and digits", "strupr", "ab1", "AB1"},
        {"accented small letters", "strupr", "\x83\x85\x86\x8f\xa0\x88\x89\x8a\x8b\x8c\x8d\xa1\x93\x95\xa2\x96\x97\xa3\x98",
         "AAAAAEEEIIIIOOOUUUY"},
        {"other accented letters stay", "strupr", "\x82\x81\x8e", "\x82\x81\x8e"},
        {"capitals stay", "strupr", "ABC xyz!", "ABC XYZ!"},
        {"to small letters", "strlwr", "AbC 9", "abc 9"},
        {"accented letters have no small form", "strlwr", "\x8e\x83", "\x8e\x83"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        literal(kSrc, c.text);   // no header needed: literals change too
        EXPECT_EQ(call(c.name, {kSrc}), kSrc);
        EXPECT_EQ(string_at_cell(kSrc), c.expected);
    }
    struct One {
        const char* name;
        int32_t c, result;
    };
    // A character argument names no cell to change, so the converted character itself comes back.
    // 160 gives 65 with strupr and stays 160 with strlwr.
    for (const One o : {One{"strupr", 'a', 'A'}, One{"strupr", 130, 130}, One{"strupr", 160, 65},
                        One{"strupr", '1', '1'}, One{"strupr", ' ', ' '}, One{"strlwr", 'Q', 'q'},
                        One{"strlwr", 160, 160}, One{"strlwr", 0, 0}}) {
        SCOPED_TRACE(testing::Message() << o.name << "(" << o.c << ")");
        EXPECT_EQ(call(o.name, {o.c}), o.result);
    }
}

TEST_F(Strings, DeleteCutsBothEndsAndPadsWithSpaces)
{
    struct Case {
        const char* what;
        std::string text;
        int32_t capacity, m, n;
        std::string expected;   // empty with `refused`: error 140
        // A separate flag is needed because an empty text is a valid result here, as when 3 and 3
        // remove the whole of abcdef.
        bool refused;
    };
    // A positive m cuts characters from the start and a positive n from the end; negative counts
    // add spaces there. Cuts come before spaces: for abc with -3 and 10, the end cut empties the
    // text and three spaces remain. ab with 3 spaces needs 5 places and is refused at capacity 4.
    // INT32_MIN cannot be negated in 32 bits, yet it must still be refused as too many spaces.
    const Case cases[] = {
        {"both ends", "abcdef", 20, 2, 1, "cde", false},
        {"spaces in front", "abcdef", 20, -2, 0, "  abcdef", false},
        {"start removed, spaces at the end", "abc", 20, 10, -2, "  ", false},
        {"spaces at the end", "ab", 20, 0, -3, "ab   ", false},
        {"spaces beyond the capacity", "ab", 4, 0, -3, "", true},
        {"everything", "abcdef", 20, 3, 3, "", false},
        {"more than everything", "abcdef", 20, 5, 5, "", false},
        {"nothing", "abcdef", 20, 0, 0, "abcdef", false},
        {"end cut first, then spaces in front", "abc", 20, -3, 10, "   ", false},
        // len - m - n = 3 fits, but the real result would be a million spaces.
        {"cut larger than the string does not offset spaces", "abc", 5, -1000000, 1000000, "", true},
        {"most negative count", "abc", 20, INT32_MIN, 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        variable(c.text, c.capacity);
        if (c.refused) {
            expect_refused(140, "strdel", {kVar, c.m, c.n});
        } else {
            EXPECT_EQ(call("strdel", {kVar, c.m, c.n}), kVar);
            EXPECT_EQ(string_at_cell(kVar), c.expected);
        }
    }
    variable("abc", 20);
    mem[kVar - 1] = 0;
    expect_refused(164, "strdel", {kVar, 1, 1});
}

TEST_F(Strings, WritesStopAtTheEndOfMemory)
{
    // A variable whose header claims more room than memory has left is
    // treated as ending where memory ends.
    const int32_t v = static_cast<int32_t>(mem_cells) - 2;
    mem[v - 1] = static_cast<int32_t>(layout::string_tag | 1000);
    std::string out;
    EXPECT_TRUE(ends_run("strdel", {v, 0, -100}, &out));
    EXPECT_NE(out.find("Error 140"), std::string::npos) << out;
    EXPECT_EQ(call("strset", {v, 'x'}), v);
    EXPECT_EQ(string_at_cell(v), "xxxxxxx");   // 8 bytes: 7 characters and the NUL
}

TEST_F(Strings, ItoaWritesTheTemporaryStrings)
{
    struct Case {
        int32_t x;
        const char* text;
    };
    for (const Case c : {Case{-45, "-45"}, Case{0, "0"}, Case{INT32_MIN, "-2147483648"}, Case{INT32_MAX, "2147483647"}}) {
        // The built-in returns the cell of the text it wrote. INT32_MIN is the value whose digits
        // cannot be had by negating it in 32 bits first.
        const int32_t r = call("itoa", {c.x});
        EXPECT_EQ(string_at_cell(r), c.text);
    }
}

TEST_F(Strings, ItoaResultSurvivesUntilTheFourthFurtherTemporary)
{
    // Resetting the shared index makes the first call take nullstring[0]; otherwise the buffer
    // would depend on earlier use.
    nstring = 0;
    const int32_t first = call("itoa", {-45});
    EXPECT_EQ(first, nullstring[0]);
    EXPECT_EQ(static_cast<uint32_t>(mem[first - 1]), layout::temp_string_header);
    int32_t later[4];
    for (int i = 0; i < 3; ++i) {
        later[i] = call("itoa", {100 + i});
        EXPECT_NE(later[i], first);
    }
    EXPECT_EQ(string_at_cell(first), "-45");   // three more temporaries later
    later[3] = call("itoa", {7});
    EXPECT_EQ(later[3], first);                // the fourth reuses its buffer
    EXPECT_EQ(string_at_cell(first), "7");
    // later[0] sits in another buffer, so reusing the first one must leave its text alone.
    EXPECT_EQ(string_at_cell(later[0]), "100");
}
