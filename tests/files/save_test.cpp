/*
 * Exercises the built-ins that save, load, allocate, encode and compress, calling them by name as
 * a game would. File names and keys are placed as game strings at kName and kOther, and data
 * passes through the game's memory, seen as cells in mem or as bytes in memb. expect_error covers
 * a fault that ends the run, call_ignoring the same fault when ignored, where the result is 0. For
 * the built-ins that rewrite files, the tests also check that a refusal or a failed write leaves
 * the original whole.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "files/blocks.h"
#include "files/files_fixture.h"
#include "files/save.h"

class Save : public FilesFixture {
public:
    // Sets the number of bytes save writes per unit of its count: four units of 4 give 16 bytes,
    // three units of 1 give 3.
    void unit(int32_t u) { mem[layout::unit_size] = u; }
    int32_t job(const char* name, const std::string& file, const std::string& key = "")
    {
        testing::internal::CaptureStdout();
        // The encode and decode built-ins take a key as second argument even when it is empty, so
        // they are told by "code" in their names. The compress ones get the file name alone.
        const int32_t r = key.empty() && std::strstr(name, "code") == nullptr
                              ? call(name, {str(kName, file)})
                              : call(name, {str(kName, file), str(kOther, key)});
        testing::internal::GetCapturedStdout();
        return r;
    }
};

TEST_F(Save, SaveChecksItsRangeAndWritesUnits)
{
    expect_error(122, "save", {str(kName, "x.sav"), 8, 1});
    EXPECT_EQ(call_ignoring(122, "save", {str(kName, "x.sav"), 8, 1}), 0);
    // Four cells from here would reach cell imem_max itself, which is outside. At the low end cell
    // 8 is refused and cell 9 accepted.
    expect_error(122, "save", {str(kName, "x.sav"), imem_max - 3, 4});
    expect_error(122, "save", {str(kName, "x.sav"), 9, -1});
    unit(4);
    // Each cell gets different bytes, so a wrong order of cells or bytes in the file would show.
    for (int i = 0; i < 4; ++i) mem[9 + i] = 0x01020304 * (i + 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(call("save", {str(kName, "x.sav"), 9, 4}), kName);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Looking for save file: x.sav\n");
    const std::vector<uint8_t> bytes = read_file("x.sav");
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(std::memcmp(bytes.data(), mem + 9, 16), 0);
    // A directory named as the extension takes the file; the directory part is never used.
    std::filesystem::create_directory("sav");
    unit(1);
    EXPECT_EQ(call("save", {str(kName, "some\\where\\game.sav"), 9, 3}), kName);
    EXPECT_EQ(read_file("sav/game.sav").size(), 3u);
    // The backslashes were changed in the game's own string, not just in a copy.
    EXPECT_EQ(string_at_cell(kName), "some/where/game.sav");
    EXPECT_EQ(call("save", {str(kName, "nodir/"), 9, 3}), 0);   // cannot be created: 0, no error
}

TEST_F(Save, LoadReadsWholeCells)
{
    write_text("ten", "0123456789");
    // A marker in the third cell. Ten bytes make two whole cells, so a load that also stored the
    // last two bytes would change it.
    mem[kData + 2] = -1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(call("load", {str(kName, "ten"), kData}), kName);
    EXPECT_EQ(call("load", {str(kOther, "missing"), kData}), 0);   // not found: no error
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("loading data from: ten\n"), std::string::npos);
    EXPECT_NE(out.find("not found"), std::string::npos);
    EXPECT_EQ(std::memcmp(memb + 4 * kData, "01234567", 8), 0);
    EXPECT_EQ(mem[kData + 2], -1);                                  // the last 2 bytes are not read
    expect_error(125, "load", {str(kName, "ten"), 0});
    expect_error(125, "load", {str(kName, "ten"), imem_max - 1});   // the end cell is outside
    // A block of two cells is just large enough for the two that are loaded, so the check of the
    // end must accept an exact fit.
    const int32_t f = call("malloc", {2});
    EXPECT_EQ(call("load", {str(kName, "ten"), f}), kName);        // ends on the block's end cell
    EXPECT_EQ(std::memcmp(memb + 4 * f, "01234567", 8), 0);
}

TEST_F(Save, MallocAndFree)
{
    expect_error(181, "malloc", {0});
    EXPECT_EQ(call_ignoring(181, "malloc", {-5}), 0);
    std::vector<int32_t> blocks;
    // Takes every entry of the table, so that the next request fails with 179 for want of an
    // entry, not of memory.
    for (int i = 0; i < qormalloc_count; ++i) {
        const int32_t f = call("malloc", {10});
        ASSERT_NE(f, 0);
        ASSERT_EQ(f & 1, 1);
        // The strict comparison asks for more than no overlap: at least one cell must lie between
        // two blocks of 10. With g at 101, a later block may begin at 112 but not at 111.
        for (const int32_t g : blocks) ASSERT_TRUE(f > g + 10 || f + 10 < g);   // no overlap
        blocks.push_back(f);
    }
    for (int c = 0; c < 10; ++c) EXPECT_EQ(mem[blocks[0] + c], 0);
    expect_error(179, "malloc", {10});
    EXPECT_EQ(call("free", {blocks[5]}), 1);
    expect_error(180, "free", {blocks[5]});
    expect_error(180, "free", {0});
    EXPECT_EQ(call_ignoring(180, "free", {blocks[5]}), 0);
    // Once freed, the block's cells no longer count as valid addresses, although they still lie
    // inside the game's memory numbering.
    EXPECT_FALSE(mem_cell_ok(blocks[5]));
    EXPECT_NE(call("malloc", {10}), 0);   // the freed entry is used again
    // Frees an entry first. With the table full, the huge request below would fail with 179 before
    // its size mattered, and 100 would not be reached.
    EXPECT_EQ(call("free", {blocks[6]}), 1);
    expect_error(100, "malloc", {INT32_MAX});
}

TEST_F(Save, EncodeMemoryTwiceRestores)
{
    for (int i = 0; i < 4; ++i) mem[kData + i] = 1000 + i;
    const std::vector<int32_t> before(mem + kData, mem + kData + 4);
    EXPECT_EQ(call("encode", {kData, 4, str(kName, "key")}), 1);
    const std::vector<int32_t> once(mem + kData, mem + kData + 4);
    EXPECT_NE(once, before);
    EXPECT_EQ(call("encode", {kData, 4, str(kName, "key")}), 1);
    EXPECT_EQ(std::vector<int32_t>(mem + kData, mem + kData + 4), before);
    // Memory holds the original values again at this point, so a result different from the first
    // one is due to the key alone.
    EXPECT_EQ(call("encode", {kData, 4, str(kName, "other")}), 1);
    EXPECT_NE(std::vector<int32_t>(mem + kData, mem + kData + 4), once);
    expect_error(182, "encode", {0, 4, str(kName, "key")});
    expect_error(182, "encode", {imem_max - 2, 4, str(kName, "key")});
    // A length of zero succeeds, with nothing to encode.
    EXPECT_EQ(call("encode", {kData, 0, str(kName, "key")}), 1);
}

TEST_F(Save, EncodeAndDecodeFiles)
{
    const std::vector<uint8_t> plain = noise(3000);
    write_file("a.bin", plain);
    write_file("b.bin", plain);
    EXPECT_EQ(job("encode_file", "*.bin", "secret"), 1);
    const std::vector<uint8_t> coded = read_file("a.bin");
    // The encoded file is the 8-byte header followed by as many bytes as the plain file had.
    ASSERT_EQ(coded.size(), plain.size() + 8);
    EXPECT_EQ(std::memcmp(coded.data(), encoded_header, 8), 0);
    // Both files had the same contents and key, so the pattern must have produced the same bytes
    // in each.
    EXPECT_EQ(read_file("b.bin"), coded);
    EXPECT_EQ(job("encode_file", "a.bin", "secret"), 1);   // already encoded: left alone
    EXPECT_EQ(read_file("a.bin"), coded);
    EXPECT_EQ(job("decode_file", "a.bin", "secret"), 1);
    EXPECT_EQ(read_file("a.bin"), plain);
    EXPECT_EQ(job("decode_file", "a.bin", "secret"), 1);   // plain: left alone
    EXPECT_EQ(read_file("a.bin"), plain);
    // The key is not verified: decoding with a wrong one still answers 1 and leaves a file of
    // other bytes.
    EXPECT_EQ(job("decode_file", "b.bin", "wrong"), 1);
    EXPECT_NE(read_file("b.bin"), plain);
    // The temporary name is the file name without its extension plus "dj!", so a.bin uses "adj!".
    // It must be gone after the work.
    EXPECT_FALSE(exists("adj!"));
}

TEST_F(Save, CompressAndExpandFiles)
{
    write_text("five", "hello");
    const std::vector<uint8_t> random = noise(100 * 1024);
    write_file("random", random);
    std::vector<uint8_t> text;
    for (int i = 0; i < 2000; ++i) text.push_back(static_cast<uint8_t>('a' + i % 7));
    write_file("text", text);
    EXPECT_EQ(job("compress_file", "five"), 1);
    EXPECT_GT(read_file("five").size(), 5u);              // under 12 bytes always counts as smaller
    EXPECT_EQ(job("compress_file", "random"), 1);
    EXPECT_EQ(read_file("random"), random);               // would not shrink: left alone
    EXPECT_EQ(job("compress_file", "text"), 1);
    const std::vector<uint8_t> packed = read_file("text");
    EXPECT_LT(packed.size(), text.size());
    EXPECT_EQ(job("compress_file", "text"), 1);           // already compressed
    EXPECT_EQ(read_file("text"), packed);
    // The pattern also matches "random", which was never compressed and has to pass through
    // unchanged.
    EXPECT_EQ(job("uncompress_file", "*"), 1);
    EXPECT_EQ(read_file("five"), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(read_file("text"), text);
    EXPECT_EQ(read_file("random"), random);
}

TEST_F(Save, RefusalsLeaveTheFileAlone)
{
    std::vector<uint8_t> damaged(compressed_header, compressed_header + 8);
    // After the header come a claimed length of 16 and the two usual first bytes of a zlib stream,
    // then three bytes that do not continue it. The failure therefore shows up only while
    // expanding.
    for (uint8_t b : {0x10, 0, 0, 0, 0x78, 0x9C, 1, 2, 3}) damaged.push_back(b);
    write_file("bad.z", damaged);
    expect_error(100, "uncompress_file", {str(kName, "bad.z")});
    EXPECT_EQ(read_file("bad.z"), damaged);
    // A temporary name in use is never overwritten.
    write_text("data.bin", "precious");
    // This is the temporary name that encoding data.bin would use.
    write_text("datadj!", "someone else's");
    expect_error(105, "encode_file", {str(kName, "data.bin"), str(kOther, "k")});
    EXPECT_EQ(read_file("data.bin"), (std::vector<uint8_t>{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
    EXPECT_EQ(read_file("datadj!").size(), 14u);
    // With errors ignored the other files are still processed.
    write_text("zz.bin", "second");
    // One failed file makes the result 0 even though another succeeded. zz.bin shows that the work
    // went on: 6 bytes of text plus the 8 of the header make 14.
    EXPECT_EQ(call_ignoring(105, "encode_file", {str(kName, "*.bin"), str(kOther, "k")}), 0);
    EXPECT_EQ(read_file("zz.bin").size(), 14u);
}

// A real write failure: a child process with a file-size limit below the new
// file's size. The original must come back under its own name, whole.
TEST_F(Save, NoDataLossWhenTheWriteFails)
{
    struct Case {
        const char* builtin;
        bool keyed;
    };
    const Case cases[] = {{"encode_file", true}, {"decode_file", true}, {"uncompress_file", false}};
    std::vector<uint8_t> text;
    for (int i = 0; i < 200000; ++i) text.push_back(static_cast<uint8_t>('a' + i % 5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.builtin);
        write_file("big.bin", text);
        // Bring the file into the form the built-in rewrites.
        if (std::strcmp(c.builtin, "decode_file") == 0) job("encode_file", "big.bin", "k");
        if (std::strcmp(c.builtin, "uncompress_file") == 0) job("compress_file", "big.bin");
        const std::vector<uint8_t> before = read_file("big.bin");
        // Empties the buffer before the fork; the child gets a copy of it and could print the same
        // text a second time.
        std::fflush(stdout);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The limit is 65536 bytes, while each of the three built-ins has to write about
            // 200000, so the write fails partway. It is set in the child alone, leaving the test
            // process unrestricted.
            rlimit limit{65536, 65536};
            setrlimit(RLIMIT_FSIZE, &limit);
            // Only error 105 is ignored, so the call returns 0 for it instead of ending the run.
            // The child changes its own copy of this list.
            omitidos[0] = 105;
            nomitidos = 1;
            int32_t r = -1;
            try {
                r = c.keyed ? call(c.builtin, {str(kName, "big.bin"), str(kOther, "k")})
                            : call(c.builtin, {str(kName, "big.bin")});
            } catch (...) {
                // _exit leaves without the clean-up of the test process that the child was copied
                // from. Status 3 stands for an exception, 4 for a result other than 0.
                _exit(3);
            }
            _exit(r == 0 ? 0 : 4);   // error 105 reported (ignored) and result 0
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // Writing past the limit raises SIGXFSZ, which kills a process by default. A normal exit
        // shows that the signal did not do so and the failed write was seen as an error.
        ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(read_file("big.bin"), before);
        // Neither temporary name made from big.bin may remain beside the restored original.
        EXPECT_FALSE(exists("bigdj!"));
        EXPECT_FALSE(exists("bigZX!"));
    }
}
