// Error texts: the stream cipher, the text block parser and reading the
// block from the end of an executable file.
#include "vm/error_texts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytes_of(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// ---------------------------------------------------------------- cipher

// Steps of rndb worked out by hand from its rule (i = p; j = (i + s[i]) AND
// 127, 0 instead of 127; p = j; s[j] += i + 1; output s[j]).
//
// All 128 bytes 0 (p = 0):
//   i=0  j=0+0=0      s[0]=0+0+1=1     -> 1
//   i=0  j=0+1=1      s[1]=0+0+1=1     -> 1
//   i=1  j=1+1=2      s[2]=0+1+1=2     -> 2
//   i=2  j=2+2=4      s[4]=0+2+1=3     -> 3
//   i=4  j=4+3=7      s[7]=0+4+1=5     -> 5
//   i=7  j=7+5=12     s[12]=8          -> 8
//   i=12 j=12+8=20    s[20]=13         -> 13
//   i=20 j=20+13=33   s[33]=21         -> 21
//   i=33 j=33+21=54   s[54]=34         -> 34
//   i=54 j=54+34=88   s[88]=55         -> 55
//   i=88 j=143&127=15 s[15]=89         -> 89   (j wraps at 128)
//   i=15 j=15+89=104  s[104]=16        -> 16
//   i=104 j=104+16=120 s[120]=105      -> 105
//   i=120 j=225&127=97 s[97]=121       -> 121
//   i=97 j=218&127=90 s[90]=98         -> 98
// s[0] = 127, p = 0: j = 127 becomes 0, s[0] = 127+0+1 = 128 -> 128; then
//   i=0 j=128&127=0 s[0]=129 -> 129; i=0 j=129&127=1 s[1]=0+0+1 -> 1.
// s[0] = 255, p = 0: j = 255&127 = 127 becomes 0, s[0] = 256&255 = 0 -> 0;
//   then i=0 j=0 s[0]=1 -> 1; i=0 j=1 s[1]=1 -> 1.
// s[127] = 5 (p = 5), s[5] = 122: j = 127 becomes 0, s[0] = 0+5+1 = 6 -> 6;
//   then i=0 j=6 s[6]=0+0+1 -> 1; i=6 j=6+1=7 s[7]=0+6+1 -> 7.
TEST(Cipher, RndbStepsWorkedByHand)
{
    struct Case {
        const char* name;
        std::map<int, uint8_t> state;   // bytes that are not 0
        std::vector<int> outputs;
        int position_after;
    };
    const Case cases[] = {
        {"all zero", {}, {1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 16, 105, 121, 98}, 90},
        {"j of 127 becomes 0", {{0, 127}}, {128, 129, 1}, 1},
        {"byte sum wraps at 256", {{0, 255}}, {0, 1, 1}, 1},
        {"position byte is only a position", {{127, 5}, {5, 122}}, {6, 1, 7}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seed_coder.fill(0);
        for (const auto& [at, value] : c.state) seed_coder[at] = value;
        std::vector<int> got;
        for (std::size_t k = 0; k < c.outputs.size(); ++k) got.push_back(rndb());
        EXPECT_EQ(got, c.outputs);
        EXPECT_EQ(seed_coder[127], c.position_after);
    }
}

std::array<uint8_t, seed_coder_size> state_after_init(int n, const char* key)
{
    init_rnd_coder(n, key);
    return seed_coder;
}

// Two ways to the same 128 starting bytes must give the same state, and a
// difference that counts must give another one.
TEST(Cipher, InitRndCoderFillsNumberBytesThenKey)
{
    // 0x91223344 little-endian repeats 44 33 22 91; 0x11FFFFFF repeats
    // FF FF FF 11. A key of BB CC DD 80 repeated over bytes 0..126 turns the
    // second into the first, except byte 127, which the key never reaches and
    // which differs only in bit 7, which is cleared.
    std::string bridge;
    const char quad[4] = {'\xBB', '\xCC', '\xDD', '\x80'};
    for (int i = 0; i < 127; ++i) bridge += quad[i % 4];
    EXPECT_EQ(state_after_init(static_cast<int>(0x91223344u), nullptr),
              state_after_init(0x11FFFFFF, bridge.c_str()));

    // Only bytes 0..126 of a key count.
    const std::string base(127, 'a');
    EXPECT_EQ(state_after_init(7, (base + "b").c_str()), state_after_init(7, (base + "c").c_str()));
    std::string other = base;
    other[126] = 'b';
    EXPECT_NE(state_after_init(7, base.c_str()), state_after_init(7, other.c_str()));

    // The number matters, and an empty key is no key.
    EXPECT_NE(state_after_init(7, nullptr), state_after_init(8, nullptr));
    EXPECT_EQ(state_after_init(7, ""), state_after_init(7, nullptr));
    EXPECT_LT(seed_coder[127], 127);
}

// Vectors computed with a separate model of the rules (not this code), to pin
// the 2048 warm-up steps that the hand-worked cases cannot reach.
TEST(Cipher, CoderKnownVectors)
{
    struct Case {
        std::string plain;
        const char* key;
        Bytes cipher;
    };
    const Case cases[] = {
        {"qora", "Qor4", {0x67, 0x64, 0x09, 0xa9}},
        {std::string(8, '\0'), nullptr, {0x19, 0x28, 0x39, 0x8e, 0xcc, 0x09, 0x43, 0xed}},
        {"Error texts", "Qor4", {0x48, 0xd9, 0xa5, 0xea, 0x9e, 0x33, 0x16, 0xe3, 0xfb, 0x09, 0x80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        Bytes buffer = bytes_of(c.plain);
        coder(buffer.data(), static_cast<int>(buffer.size()), c.key);
        EXPECT_EQ(buffer, c.cipher);
    }
    init_rnd_coder(-1, "key");
    std::vector<int> stream;
    for (int k = 0; k < 6; ++k) stream.push_back(rndb());
    EXPECT_EQ(stream, (std::vector<int>{75, 60, 219, 56, 20, 129}));
}

TEST(Cipher, CoderTwiceRestoresTheBuffer)
{
    struct Case {
        std::size_t length;
        const char* key;
    };
    const std::string long_key(200, 'k');
    const Case cases[] = {{1, "Qor4"}, {5, nullptr}, {300, "Qor4"}, {4096, long_key.c_str()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes");
        Bytes original(c.length);
        for (std::size_t i = 0; i < c.length; ++i) original[i] = static_cast<unsigned char>(i * 7 + 3);
        Bytes buffer = original;
        coder(buffer.data(), static_cast<int>(c.length), c.key);
        EXPECT_NE(buffer, original);
        coder(buffer.data(), static_cast<int>(c.length), c.key);
        EXPECT_EQ(buffer, original);
    }
}

// The encoding built-ins rely on coder being the plain generator stream.
TEST(Cipher, CoderIsTheStreamOfItsLengthAndKey)
{
    Bytes zeros(9, 0);
    coder(zeros.data(), 9, "abcd");
    init_rnd_coder(9, "abcd");
    for (int k = 0; k < 9; ++k) EXPECT_EQ(zeros[k], rndb()) << "byte " << k;

    Bytes shorter(8, 0);
    coder(shorter.data(), 8, "abcd");
    EXPECT_NE(Bytes(zeros.begin(), zeros.begin() + 8), shorter);   // the length seeds the stream

    Bytes untouched = {1, 2, 3};
    coder(untouched.data(), 0, "abcd");
    coder(untouched.data(), -5, "abcd");
    EXPECT_EQ(untouched, (Bytes{1, 2, 3}));
}

// ---------------------------------------------------------------- parser

class TextTable : public testing::Test {
protected:
    void SetUp() override { clear_texts(); }
    void TearDown() override { clear_texts(); }

    std::map<int, std::string> loaded() const
    {
        std::map<int, std::string> out;
        for (int n = 0; n < text_count; ++n)
            if (text[n]) out[n] = text[n];
        return out;
    }
};

using ParserTest = TextTable;

// Parses source in a buffer with guard bytes on both sides, checks that
// nothing outside the block changed and that every text lies inside it.
std::map<int, std::string> parse_guarded(const std::string& source)
{
    constexpr std::size_t guard = 16;
    std::vector<char> buffer(guard + source.size() + guard, '\x5A');
    std::memcpy(buffer.data() + guard, source.data(), source.size());
    char* block = buffer.data() + guard;
    parse_text_block(block, source.size());
    for (std::size_t i = 0; i < guard; ++i) {
        EXPECT_EQ(buffer[i], '\x5A') << "written before the block";
        EXPECT_EQ(buffer[guard + source.size() + i], '\x5A') << "written after the block";
    }
    std::map<int, std::string> out;
    for (int n = 0; n < text_count; ++n) {
        if (!text[n]) continue;
        const char* t = text[n];
        EXPECT_TRUE(t >= block && t < block + source.size()) << "text " << n << " outside the block";
        const void* end = std::memchr(t, '\0', static_cast<std::size_t>(block + source.size() - t));
        EXPECT_NE(end, nullptr) << "text " << n << " not terminated inside the block";
        if (end) out[n] = t;
    }
    return out;
}

TEST_F(ParserTest, BlockSourceCases)
{
    struct Case {
        const char* name;
        std::string source;
        std::map<int, std::string> texts;
    };
    const Case cases[] = {
        {"numbers then texts", "3 \"alpha\" \"beta\" 7 \"gamma\"", {{3, "alpha"}, {4, "beta"}, {7, "gamma"}}},
        {"numbering starts at 0", "\"zero\" \"one\"", {{0, "zero"}, {1, "one"}}},
        {"leading zeros", "0042\"x\"", {{42, "x"}}},
        {"digits right after a text", "1\"a\"9\"b\"", {{1, "a"}, {9, "b"}}},
        {"backslash-n is CR LF", "1 \"one\\ntwo\"", {{1, "one\r\ntwo"}}},
        {"backslash-# is CR", "1 \"one\\#two\"", {{1, "one\rtwo"}}},
        {"backslash keeps quote and backslash", "1 \"say \\\"hi\\\" \\\\ \\x\"", {{1, "say \"hi\" \\ x"}}},
        {"hash inside a text", "1 \"50 # 2\"", {{1, "50 # 2"}}},
        {"comment runs to CR", "# 5 \"no\" 8\r6 \"yes\"", {{6, "yes"}}},
        {"a line feed does not end a comment", "# note\n5 \"swallowed\"", {}},
        {"CR ends a text", "2 \"ab\r3 \"cd\"", {{2, "ab"}, {3, "cd"}}},
        {"line feed belongs to the text", "2 \"ab\ncd\"", {{2, "ab\ncd"}}},
        {"other bytes are skipped", "x, y;\n\t5 z \"a\"", {{5, "a"}}},
        {"empty text", "4 \"\" \"next\"", {{4, ""}, {5, "next"}}},
        {"later text replaces earlier", "4 \"old\" 4 \"new\"", {{4, "new"}}},
        {"number above 255 is 0", "256 \"a\" \"b\"", {{0, "a"}, {1, "b"}}},
        {"huge number is 0", "99999999999999999999999999 \"a\"", {{0, "a"}}},
        {"2^64 + 5 is 0, not 5", "18446744073709551621 \"a\"", {{0, "a"}}},
        {"255 is the last slot", "254 \"a\" \"b\" \"c\" \"d\" 9 \"e\"", {{254, "a"}, {255, "b"}, {9, "e"}}},
        {"unterminated text at the end", "2 \"abc", {{2, "abc"}}},
        {"quote as the last byte", "2 \"", {{2, ""}}},
        {"backslash as the last byte", "2 \"ab\\", {{2, "ab"}}},
        {"escaped CR stays in the text", "2 \"a\\\rb\"", {{2, "a\rb"}}},
        {"NUL bytes outside texts are skipped", std::string("\0" "5 \"a\"", 6), {{5, "a"}}},
        {"empty block", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_texts();
        EXPECT_EQ(parse_guarded(c.source), c.texts);
    }
}

TEST_F(ParserTest, EnciphersBlockOnlyWithPrefix)
{
    const std::string source = "12 \"twelve\"";
    Bytes block = {'Z', 'k', '!', 0};
    block.insert(block.end(), source.begin(), source.end());
    coder(block.data() + 4, static_cast<int>(source.size()), text_block_key);
    load_text_block(block.data(), block.size());
    EXPECT_EQ(loaded(), (std::map<int, std::string>{{12, "twelve"}}));

    clear_texts();
    Bytes plain = bytes_of("Zk!x 13 \"plain\"");   // not the prefix: parsed as it is
    load_text_block(plain.data(), plain.size());
    EXPECT_EQ(loaded(), (std::map<int, std::string>{{13, "plain"}}));

    clear_texts();
    Bytes prefix_only = {'Z', 'k', '!', 0};
    load_text_block(prefix_only.data(), prefix_only.size());
    EXPECT_TRUE(loaded().empty());
}

// ---------------------------------------------------------- reading a file

class TextFileTest : public TextTable {
protected:
    void SetUp() override
    {
        TextTable::SetUp();
        std::string pattern = testing::TempDir() + "qorlengu_XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = mkstemp(name.data());
        ASSERT_GE(fd, 0);
        close(fd);
        path_ = name.data();
    }
    void TearDown() override
    {
        std::remove(path_.c_str());
        TextTable::TearDown();
    }

    void write(const Bytes& contents) const
    {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!contents.empty()) {
            ASSERT_EQ(std::fwrite(contents.data(), 1, contents.size(), f), contents.size());
        }
        std::fclose(f);
    }

    // A stand-in executable followed by block and a trailer holding length.
    static Bytes stand_in() { return bytes_of(std::string("\x7f" "ELF stand-in 1 \"not a text\"\r")); }
    static Bytes executable_with(const Bytes& block, uint32_t length)
    {
        Bytes file = stand_in();
        file.insert(file.end(), block.begin(), block.end());
        for (int k = 0; k < 4; ++k) file.push_back(static_cast<unsigned char>(length >> (8 * k)));
        return file;
    }
    static Bytes executable_with(const Bytes& block)
    {
        return executable_with(block, static_cast<uint32_t>(block.size()));
    }
    static Bytes enciphered(const std::string& source)
    {
        Bytes block = {'Z', 'k', '!', 0};
        block.insert(block.end(), source.begin(), source.end());
        coder(block.data() + 4, static_cast<int>(source.size()), text_block_key);
        return block;
    }

    std::string path_;
};

TEST_F(TextFileTest, ReadsPlainAndEncipheredBlocks)
{
    const std::string source = "# texts\r105 \"File not found\"\r91 \"Demo\\nversion\"\r";
    const std::map<int, std::string> expected = {{91, "Demo\r\nversion"}, {105, "File not found"}};
    struct Case {
        const char* name;
        Bytes block;
    };
    const Case cases[] = {{"plain", bytes_of(source)}, {"enciphered", enciphered(source)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(executable_with(c.block));
        inicializa_textos(path_.c_str());
        EXPECT_EQ(loaded(), expected);
        EXPECT_STREQ(error_text(105), "File not found");
    }
}

TEST_F(TextFileTest, EncipheredWithAnotherKeyGivesNoneOfTheTexts)
{
    Bytes block = {'Z', 'k', '!', 0};
    const std::string source = "105 \"File not found\"";
    block.insert(block.end(), source.begin(), source.end());
    coder(block.data() + 4, static_cast<int>(source.size()), "nope");
    write(executable_with(block));
    inicializa_textos(path_.c_str());
    EXPECT_EQ(text[105], nullptr);
}

// Every damaged or foreign ending gives a defined result: no texts, or the
// texts of the bytes that are really in the file.
TEST_F(TextFileTest, DamagedOrHostileTrailers)
{
    struct Case {
        const char* name;
        Bytes file;
        std::map<int, std::string> texts;
    };
    const Bytes small_block = bytes_of("7 \"seven\"");
    Bytes whole_file_as_block = bytes_of("7 \"seven\"");
    for (unsigned char b : {0xFF, 0xFF, 0xFF, 0xFF}) whole_file_as_block.push_back(b);
    const auto rest_of_file = static_cast<uint32_t>(stand_in().size() + small_block.size());
    const Case cases[] = {
        {"empty file", {}, {}},
        {"shorter than a trailer", {'1', '"', 'a'}, {}},
        {"length 0", executable_with({}), {}},
        {"length 0xFFFFFFFF reads the whole file", whole_file_as_block, {{7, "seven"}}},
        {"length just past the start", executable_with(small_block, 10000), {{1, "not a text"}, {7, "seven"}}},
        {"length exactly the rest of the file", executable_with(small_block, rest_of_file),
         {{1, "not a text"}, {7, "seven"}}},
        {"prefix only", executable_with({'Z', 'k', '!', 0}), {}},
        {"small enciphered block", executable_with(enciphered("3 \"x\"")), {{3, "x"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.file);
        inicializa_textos(path_.c_str());
        EXPECT_EQ(loaded(), c.texts);
    }
}

TEST_F(TextFileTest, AbsurdLengthCountsAsFailedAllocation)
{
    // A file big enough that the cap at its size does not help: a trailer
    // asking for more than max_text_block gives no texts at all.
    Bytes block(max_text_block + 16, ' ');
    const std::string source = "5 \"five\"";
    std::memcpy(block.data(), source.data(), source.size());
    write(executable_with(block));
    inicializa_textos(path_.c_str());
    EXPECT_TRUE(loaded().empty());

    block.resize(max_text_block);   // the largest block still read
    write(executable_with(block));
    inicializa_textos(path_.c_str());
    EXPECT_EQ(loaded(), (std::map<int, std::string>{{5, "five"}}));
}

TEST_F(TextFileTest, MissingFileClearsEarlierTexts)
{
    write(executable_with(bytes_of("5 \"five\"")));
    inicializa_textos(path_.c_str());
    ASSERT_STREQ(error_text(5), "five");

    inicializa_textos((path_ + ".missing").c_str());
    EXPECT_TRUE(loaded().empty());
    inicializa_textos(nullptr);
    EXPECT_TRUE(loaded().empty());
}

TEST_F(TextTable, ErrorTextFallsBackWhenNoTextWasLoaded)
{
    char block[] = "5 \"five\" 6 \"\"";
    parse_text_block(block, sizeof block - 1);
    EXPECT_STREQ(error_text(5), "five");
    EXPECT_STREQ(error_text(6), "");     // an empty text is still a text
    for (int n : {0, 4, 255, -1, 256, 100000}) {
        SCOPED_TRACE(n);
        EXPECT_STREQ(error_text(n), "(no text for this error)");
    }
}

}  // namespace
