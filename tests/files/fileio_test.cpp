/*
 * Runs the file built-ins by name, as a game would, and checks their answers, the program memory
 * they fill and the files left on disk. Strings and buffers are placed in mem at fixed cells, and
 * the calls receive those cell numbers. The unit size cell is shared state: it sets how many bytes
 * reads, positions and sizes are counted in, so a test sets it before relying on such counts.
 * Failures are checked from two sides, with expect_error for the error number and call_ignoring
 * for the answer a game gets when it ignores that error.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "files/blocks.h"
#include "files/fileio.h"
#include "files/files_fixture.h"

class FileIo : public FilesFixture {
public:
    // Both strings go to the same cells on each call, so a name or mode placed there earlier is
    // overwritten.
    int32_t fopen_(const std::string& name, const std::string& mode)
    {
        return call("fopen", {str(kName, name), str(kOther, mode)});
    }
    // Bytes per unit for the calls that follow; it holds until it is set again.
    void unit(int32_t u) { mem[layout::unit_size] = u; }
    // The listing area starts with the count, followed by one cell per entry that holds the cell
    // number of its string, not the text itself.
    std::vector<std::string> listed()
    {
        std::vector<std::string> out;
        for (int32_t k = 0; k < mem[layout::dirinfo]; ++k) out.push_back(string_at_cell(mem[layout::dirinfo + 1 + k]));
        return out;
    }
};

// Slot i of the table has handle 2 * i + 1, so the first two are 1 and 3. Closing 1 frees slot 0,
// and the next open takes it again although 3 is still in use.
TEST_F(FileIo, HandlesAreOddAndReused)
{
    write_text("a.txt", "a");
    EXPECT_EQ(fopen_("a.txt", "r"), 1);
    EXPECT_EQ(fopen_("a.txt", "r"), 3);
    EXPECT_EQ(call("fclose", {1}), 1);
    EXPECT_EQ(fopen_("a.txt", "r"), 1);
    EXPECT_EQ(fopen_("missing.txt", "r"), 0);     // not found: no error
    EXPECT_EQ(call("fclose", {2}), 0);            // never a handle: no error
    EXPECT_EQ(call("fclose", {65}), 0);
    expect_error(170, "fclose", {5});             // odd but not open
    // With the error ignored, the answer is the handle that was passed in.
    EXPECT_EQ(call_ignoring(170, "fclose", {5}), 5);
    // Handles 1 and 3 are both open at this point; 0 closes them together.
    EXPECT_EQ(call("fclose", {0}), 0);            // all
    EXPECT_EQ(tabfiles[0], nullptr);
}

TEST_F(FileIo, AllHandlesInUse)
{
    write_text("a.txt", "a");
    // Nothing is closed in the loop, so each open must take the next slot; the open after it finds
    // none free.
    for (int i = 0; i < tabfiles_count; ++i) ASSERT_EQ(fopen_("a.txt", "r"), 2 * i + 1);
    expect_error(169, "fopen", {str(kName, "a.txt"), str(kOther, "r")});
    EXPECT_EQ(call_ignoring(169, "fopen", {str(kName, "a.txt"), str(kOther, "r")}), 0);
}

TEST_F(FileIo, ModeAndNameChecks)
{
    write_text("a.txt", "a");
    expect_error(166, "fopen", {str(kName, "a.txt"), str(kOther, "rt")});
    // The answer is handle 1, so the failed attempt above left no file open.
    EXPECT_EQ(call_ignoring(166, "fopen", {str(kName, "a.txt"), str(kOther, "rt")}), 1);   // still opened
    EXPECT_EQ(fopen_("a.txt", std::string(128, 'r')), 0);       // longer than the mode buffer
    EXPECT_EQ(fopen_(std::string(145, 'x'), "w"), 0);            // longer than the name buffer: refused
    EXPECT_FALSE(exists(std::string(144, 'x')));
    // Spellings: ext/name, last component, ext/last; no case variants.
    std::filesystem::create_directory("sav");
    write_text("sav/game.sav", "in sav");
    // There is no folder named dir. The last component is game.sav and its extension is sav, which
    // leads to sav/game.sav.
    const int32_t h = fopen_("dir/game.sav", "r");
    ASSERT_NE(h, 0);
    EXPECT_EQ(fopen_("GAME.SAV", "r"), 0);
}

TEST_F(FileIo, ReadsInUnitsAndCompletesTheLastOne)
{
    write_text("six", "ABCDEF");
    write_text("three", "ABC");
    write_text("empty", "");
    unit(4);
    // Filled with ones so that zeros found after the read must have been written by it.
    mem[kData] = mem[kData + 1] = -1;
    int32_t h = fopen_("six", "r");
    // Two units of 4 ask for 8 bytes and the file has 6: one whole unit, then "EF" completed with
    // two zero bytes. That still counts as success.
    EXPECT_EQ(call("fread", {kData, 2, h}), 1);
    EXPECT_EQ(std::memcmp(memb + 4 * kData, "ABCDEF\0\0", 8), 0);
    for (const char* name : {"three", "empty"}) {
        SCOPED_TRACE(name);
        h = fopen_(name, "r");
        // With 3 bytes or none, not even one unit of 4 is whole, and this is the error instead of
        // a completed unit.
        expect_error(127, "fread", {kData, 2, h});
    }
    h = fopen_("six", "r");
    unit(1);
    // Read in single bytes to leave the position at 5, which is no multiple of the unit of 4 used
    // next.
    EXPECT_EQ(call("fread", {kData, 5, h}), 1);
    unit(4);
    EXPECT_EQ(call("ftell", {h}), 2);           // 5 bytes: 2 units, rounded up
    EXPECT_EQ(call("filelength", {h}), 2);
    EXPECT_EQ(call("ftell", {h}), 2);           // filelength keeps the position
    unit(0);
    EXPECT_EQ(call("fseek", {h, 1, 0}), 0);
    EXPECT_EQ(mem[layout::unit_size], 1);       // 0 or less counts as 1
    EXPECT_EQ(call("ftell", {h}), 1);
}

// The buffer must lie wholly in the program memory or wholly in one malloc block. Units are single
// bytes here, so 3 bytes at imem_max stay in that cell while 8 run past it.
TEST_F(FileIo, MemoryRangeTest)
{
    write_text("data", std::string(64, 'x'));
    const int32_t h = fopen_("data", "r");
    expect_error(125, "fread", {0, 1, h});
    EXPECT_EQ(call_ignoring(125, "fread", {0, 1, h}), 0);
    expect_error(125, "fread", {imem_max, 8, h});                 // runs past the program memory
    expect_error(125, "fread", {kData, -1, h});
    EXPECT_EQ(call("fread", {imem_max, 3, h}), 1);                // ends on cell imem_max
    expect_error(170, "fread", {kData, 1, 7});
    // The ignored error hands back the first argument, here the buffer's cell.
    EXPECT_EQ(call_ignoring(170, "fread", {kData, 1, 7}), kData);

    const int32_t f = call("malloc", {10});
    ASSERT_NE(f, 0);
    EXPECT_EQ(f & 1, 1);
    struct Case {
        // 64 bits wide, because four times a block's cell number may not fit in 32.
        int64_t a, bytes;
        bool ok;
    };
    // The block has 10 cells, f to f + 9. The results fit an end of a + bytes / 4 that may reach f
    // + 10: 43 bytes give f + 10 and pass, 44 give f + 11 and fail. capar below draws the same
    // line.
    const Case cases[] = {{f, 40, true}, {f, 43, true}, {f + 10, 0, true}, {f, 44, false}, {f - 1, 4, false},
                          {1, 4, true},  {0, 4, false}, {imem_max, 0, true}, {imem_max + 1, 0, false},
                          {100, 4 * (int64_t{f} - 100), false}};   // starts in the image, ends in the block
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " + " << c.bytes);
        EXPECT_EQ(mem_range_ok(c.a, c.bytes), c.ok);
    }
    EXPECT_EQ(call("fread", {f, 40, h}), 1);
    // Four 'x' bytes, which shows that the 40 bytes reached the block's last cell.
    EXPECT_EQ(mem[f + 9], 0x78787878);
    EXPECT_EQ(capar(f + 10), f + 10);
    EXPECT_EQ(capar(f + 11), 0);
}

TEST_F(FileIo, WriteErrors)
{
    int32_t h = fopen_("out", "w");
    std::memcpy(memb + 4 * kData, "WXYZ", 4);
    EXPECT_EQ(call("fwrite", {kData, 4, h}), 1);
    // A bad address is error 122 when writing, where fread raises 125.
    expect_error(122, "fwrite", {0, 4, h});
    EXPECT_EQ(call("fclose", {h}), 1);
    // Read only after fclose, which flushes the stream. Exactly four bytes also shows that the
    // failed write added nothing.
    EXPECT_EQ(read_file("out"), (std::vector<uint8_t>{'W', 'X', 'Y', 'Z'}));
    h = fopen_("out", "r");   // a read-only stream takes no bytes
    expect_error(124, "fwrite", {kData, 4, h});
    EXPECT_EQ(call_ignoring(124, "fwrite", {kData, 4, h}), 0);
}

TEST_F(FileIo, DirectoryListing)
{
    std::remove("videoout.txt");   // the video start-up's log
    for (const char* f : {"b.TXT", "a.txt", "c.dat", ".hidden.txt", "a_name_longer_than_15.txt"}) write_text(f, f);
    for (const char* d : {"zdir", "adir.txt", ".git"}) std::filesystem::create_directory(d);
    // Type 0 lists files only, so the folder adir.txt is left out, as is the hidden file. Case is
    // ignored both in matching and in sorting, which puts b.TXT last.
    EXPECT_EQ(call("get_dirinfo", {str(kName, "*.txt"), 0}), 3);
    EXPECT_EQ(listed(), (std::vector<std::string>{"a.txt", "a_name_longer_t", "b.TXT"}));   // cut at 15
    // Type 16 lists folders. "*.*" also takes zdir, which has no dot; ".." is listed but .git is
    // not.
    EXPECT_EQ(call("get_dirinfo", {str(kName, "*.*"), 16}), 3);
    EXPECT_EQ(listed(), (std::vector<std::string>{"..", "adir.txt", "zdir"}));
    EXPECT_EQ(call("get_dirinfo", {str(kName, "zdir"), 16}), 0);   // no "*": no directory
    EXPECT_EQ(call("get_dirinfo", {str(kName, "*"), 1}), 0);        // other types list nothing
    EXPECT_EQ(call("get_dirinfo", {str(kName, "sub/*"), 0}), 0);
    EXPECT_EQ(call("get_dirinfo", {str(kName, "*" + std::string(254, '?')), 0}), 0);   // too long
    // After an empty result the first entry is cleared, so no name from an earlier listing remains
    // there.
    EXPECT_EQ(mem[layout::dirinfo + 1], 0);
}

TEST_F(FileIo, ListingOfMoreThanTheAreaHolds)
{
    // Starting at 10000 gives all names the same length, so text order is number order. Entry 1025
    // is then f11024, which requires sorting before the surplus is cut off.
    for (int i = 0; i < 1030; ++i) write_text("f" + std::to_string(10000 + i), "");
    EXPECT_EQ(call("get_dirinfo", {str(kName, "f*"), 0}), 1025);
    EXPECT_EQ(string_at_cell(mem[layout::dirinfo + 1025]), "f11024");
}

TEST_F(FileIo, RemoveFilesThenEmptyDirectories)
{
    for (const char* f : {"a.tmp", "B.TMP", "keep.txt"}) write_text(f, f);
    std::filesystem::create_directory("empty");
    std::filesystem::create_directory("full");
    // The file inside is what saves this folder from the removal below.
    write_text("full/x", "x");
    EXPECT_EQ(call("remove", {str(kName, "*.tmp")}), 0);
    EXPECT_FALSE(exists("a.tmp"));
    EXPECT_FALSE(exists("B.TMP"));
    EXPECT_TRUE(exists("keep.txt"));
    EXPECT_FALSE(exists("empty"));   // with "*" every empty directory goes, whatever the rest says
    EXPECT_TRUE(exists("full/x"));
    std::filesystem::create_directory("empty");
    EXPECT_EQ(call("remove", {str(kName, "keep.txt")}), 0);
    EXPECT_FALSE(exists("keep.txt"));
    EXPECT_TRUE(exists("empty"));    // a name without "*" removes no directory
}

TEST_F(FileIo, DirectoriesAndDrives)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(call("mkdir", {str(kName, "a/b/c/")}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "mkdir a\nmkdir a/b\nmkdir a/b/c\n");
    // The trailing slash is cut from the game's own string, not just from a copy.
    EXPECT_EQ(string_at_cell(kName), "a/b/c");
    EXPECT_TRUE(std::filesystem::is_directory("a/b/c"));
    EXPECT_EQ(call("chdir", {str(kName, "a/b")}), 1);
    EXPECT_TRUE(exists("c"));
    EXPECT_EQ(call("chdir", {str(kName, "nowhere")}), 0);
    EXPECT_EQ(call("getdrive", {}), 0);
    EXPECT_EQ(call("setdrive", {3}), 0);
    EXPECT_EQ(call("disk_free", {3}), 3);
    EXPECT_EQ(call("memory_free", {}), 0);
    EXPECT_EQ(call("flush", {}), 0);
}

TEST_F(FileIo, FileInfo)
{
    write_text("Data.Bin", std::string(10, 'd'));
    std::filesystem::create_directory("saves");
    unit(4);
    const int32_t fi = layout::fileinfo;
    // The cells at fi hold the name in capitals, while the name and extension parts at fi + 75 and
    // fi + 112 keep the spelling on disk.
    EXPECT_EQ(call("get_fileinfo", {str(kName, "data.bin")}), 1);   // any letter case
    EXPECT_EQ(string_at_cell(fi), "DATA.BIN");
    EXPECT_EQ(string_at_cell(fi + 75), "Data");
    EXPECT_EQ(string_at_cell(fi + 112), ".Bin");
    EXPECT_EQ(mem[fi + 128], 3);                                     // 10 bytes in units of 4
    EXPECT_GE(mem[fi + 131], 2020);
    EXPECT_GE(mem[fi + 130], 1);
    EXPECT_EQ(mem[fi + 134] % 2, 0);
    EXPECT_EQ(mem[fi + 135], 0x20);
    EXPECT_EQ(call("get_fileinfo", {str(kName, "saves")}), 1);
    EXPECT_EQ(mem[fi + 135], 0x10);
    // A marker value, to show that a failed lookup leaves the area alone instead of clearing it.
    mem[fi + 128] = 77;
    EXPECT_EQ(call("get_fileinfo", {str(kName, "none.bin")}), 0);
    EXPECT_EQ(mem[fi + 128], 77);                                    // left as it was
}
