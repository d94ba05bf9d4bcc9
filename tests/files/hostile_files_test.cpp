// Files that a hostile or careless game may name: FIFOs and other special
// files, compressed files and archive members that claim far more than they
// hold or than their destination takes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/files_fixture.h"
#include "files/lookup.h"
#include "files/readfile.h"
#include "files/save.h"

namespace {

// A compressed file ("zx!" header, claimed length, zlib stream) of `plain`.
std::vector<uint8_t> compressed_file(const std::vector<uint8_t>& plain, uint32_t claimed)
{
    // Twelve bytes precede the stream: the 8 of the header, then the claim with its lowest byte
    // first, so 1u << 30 is stored as 00 00 00 40.
    std::vector<uint8_t> file(compressed_header, compressed_header + 8);
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(claimed >> (8 * i)));
    // compressBound is the worst case; compress then lowers n to the real length, and only that
    // many bytes are appended.
    uLongf n = compressBound(static_cast<uLong>(plain.size()));
    std::vector<uint8_t> stream(n);
    compress(stream.data(), &n, plain.data(), static_cast<uLong>(plain.size()));
    file.insert(file.end(), stream.begin(), stream.begin() + static_cast<long>(n));
    return file;
}

// Ends the test process when a call blocks: a FIFO opened the ordinary way
// waits for a writer for ever.
struct Watchdog {
    // The pending SIGALRM kills the process after 30 seconds by default; the destructor's alarm(0)
    // cancels it so that it cannot hit a later test.
    Watchdog() { alarm(30); }
    ~Watchdog() { alarm(0); }
};

}  // namespace

class HostileFiles : public FilesFixture {};

TEST_F(HostileFiles, ExpansionAllocatesWhatArrivesNotWhatIsClaimed)
{
    const std::vector<uint8_t> ten(10, 'x');
    std::vector<uint8_t> big(300 * 1024);
    // The pattern repeats after 1280 bytes, because 1280 * 7 / 5 = 1792 = 7 * 256, so these 300
    // KiB compress well.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 / 5);
    std::vector<uint8_t> damaged = compressed_file(big, 1u << 30);
    damaged.resize(23);   // 11 bytes of a stream that goes on
    std::vector<uint8_t> cut = compressed_file(big, static_cast<uint32_t>(big.size()));
    // Header and claim stay whole and true here; only the stream stops halfway, so the failure has
    // to come from the missing data.
    cut.resize(cut.size() / 2);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int result;
        std::size_t size;   // bytes given on success
    };
    // The claim is an upper bound, not an exact length: ten bytes pass under a claim of 1 GiB or
    // of 10 and fail under 9. Each failure is 100 and must leave the output empty. The last row is
    // refused for its claim alone, as its ten bytes would expand without trouble.
    const Case cases[] = {
        {"23 bytes claiming 1 GiB", damaged, 100, 0},
        {"ten bytes claiming 1 GiB: the ten", compressed_file(ten, 1u << 30), 0, 10},
        {"more data than claimed", compressed_file(ten, 9), 100, 0},
        {"exactly the claim", compressed_file(ten, 10), 0, 10},
        {"an empty file", compressed_file({}, 0), 0, 0},
        {"several pieces", compressed_file(big, static_cast<uint32_t>(big.size())), 0, big.size()},
        {"a stream cut short", cut, 100, 0},
        {"a claim above the limit", compressed_file(ten, expand_limit + 1), 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out;
        EXPECT_EQ(expand_data(c.file.data(), c.file.size(), &out), c.result);
        EXPECT_EQ(out.size(), c.size);
        // The bound allows for a vector that doubles as it grows, plus 1 MiB. For the 300 KiB row
        // that is 614400 + 1048576 = 1662976 bytes; for a failed row it is 1 MiB.
        EXPECT_LT(out.capacity(), 2 * c.size + (1u << 20));   // never the claimed gigabyte
        if (c.result == 0 && c.size == big.size()) {
            EXPECT_EQ(out, big);
        }
    }
}

TEST_F(HostileFiles, LoadRefusesAnArchiveMemberTooLargeBeforeInflatingIt)
{
    // 4 MiB of zeros compress to a few kilobytes; the image holds 2 MiB.
    const std::string zeros(4u << 20, '\0');
    zipFile z = zipOpen("data.qor", APPEND_STATUS_CREATE);
    ASSERT_NE(z, nullptr);
    const std::pair<std::string, std::string> members[] = {{"bomb.dat", zeros}, {"small.dat", "12345678"}};
    for (const auto& [name, bytes] : members) {
        ASSERT_EQ(zipOpenNewFileInZip(z, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9),
                  ZIP_OK);
        zipWriteInFileInZip(z, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
    // zipptr and ziplen are globals that hold the inflated member. Clearing them first gives the
    // check of ziplen after the refused load its meaning: a value left by an earlier lookup would
    // spoil it.
    std::free(zipptr);
    zipptr = nullptr;
    ziplen = 0;
    expect_error(125, "load", {str(kName, "bomb.dat"), kData});
    EXPECT_EQ(ziplen, 0u);   // nothing of it was inflated
    testing::internal::CaptureStdout();
    // The refusal must not spoil the archive: its other member still loads, and its 8 bytes fill
    // two cells.
    EXPECT_EQ(call("load", {str(kName, "small.dat"), kData}), kName);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::memcmp(memb + 4 * kData, "12345678", 8), 0);
    // In a block of 4 cells the 8 bytes fit; in one of a single cell they do not.
    const int32_t four = call("malloc", {4}), one = call("malloc", {1});
    testing::internal::CaptureStdout();
    EXPECT_EQ(call("load", {str(kName, "small.dat"), four}), kName);
    testing::internal::GetCapturedStdout();
    expect_error(125, "load", {str(kName, "small.dat"), one});
}

TEST_F(HostileFiles, SpecialFilesCountAsNoFile)
{
    // The object needs its name: an unnamed temporary would be destroyed at the end of this
    // statement and cancel the alarm before the first open.
    const Watchdog watchdog;
    ASSERT_EQ(mkfifo("pipe.dat", 0600), 0);
    // The archive is tried after the names on disk, so a lookup that gets past pipe.dat goes on to
    // open this one and could block there instead.
    ASSERT_EQ(mkfifo("data.qor", 0600), 0);   // the data archive too
    char name[] = "pipe.dat";
    testing::internal::CaptureStdout();
    EXPECT_EQ(qor_open_file(name), nullptr);
    EXPECT_EQ(call("load", {str(kName, "pipe.dat"), kData}), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("not found"), std::string::npos);
    // A plain open of a FIFO acts differently by mode: r waits for a writer, w and a wait for a
    // reader, and r+ returns at once on Linux. Each must answer 0 here.
    for (const char* mode : {"r", "w", "a", "r+"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(call("fopen", {str(kName, "pipe.dat"), str(kOther, mode)}), 0);
    }
    // The built-ins that rewrite files end the run with 105 for a FIFO, whereas load and fopen
    // just answer 0.
    expect_error(105, "encode_file", {str(kName, "pipe.dat"), str(kOther, "key")});
    expect_error(105, "uncompress_file", {str(kName, "pipe.dat")});
    // Neither of these two would block on opening. /dev/zero can be read without end, and on Linux
    // fopen opens a directory for reading and only the read fails, so the kind of file has to be
    // checked.
    EXPECT_EQ(open_regular_file("/dev/zero", "rb"), nullptr);
    EXPECT_EQ(open_regular_file(".", "rb"), nullptr);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(read_file_range("pipe.dat", &bytes), ReadResult::not_found);
    // The answer is -1 rather than 0, which would look like an empty file.
    EXPECT_EQ(regular_file_size("pipe.dat"), -1);
    // save writes through the same opener: a FIFO under the name is not written.
    testing::internal::CaptureStdout();
    EXPECT_EQ(call("save", {str(kName, "pipe.dat"), 9, 4}), 0);
    testing::internal::GetCapturedStdout();
}

TEST_F(HostileFiles, TheOpenerKeepsTheModesOfAnOrdinaryOpen)
{
    write_text("a.txt", "abc");
    struct Case {
        const char* mode;
        const char* write;   // written after opening
        const char* after;   // the file's contents then
    };
    // The rows share one file and depend on their order, each starting from what the row before
    // left. From "abc", r+b overwrites the first byte (Xbc), wb truncates (de), ab and a+ append
    // (defg, defgh), and w+ empties the file although nothing is written.
    const Case cases[] = {
        {"rb", "", "abc"},   {"r+b", "X", "Xbc"}, {"wb", "de", "de"},
        {"ab", "fg", "defg"}, {"a+", "h", "defgh"}, {"w+", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::FILE* f = open_regular_file("a.txt", c.mode);
        ASSERT_NE(f, nullptr);
        std::fputs(c.write, f);
        std::fclose(f);
        const std::vector<uint8_t> bytes = read_file("a.txt");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.after);
    }
    EXPECT_EQ(open_regular_file("missing.txt", "rb"), nullptr);
    std::FILE* f = open_regular_file("new.txt", "wx");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(open_regular_file("new.txt", "wx"), nullptr);   // exclusive: it exists now
    // The file exists, so the null comes from the unknown mode.
    EXPECT_EQ(open_regular_file("a.txt", "q"), nullptr);
}

TEST_F(HostileFiles, RangesAreReadWithinTheirLimit)
{
    write_text("r.bin", "0123456789");
    struct Case {
        const char* what;
        int64_t offset, count;
        uint64_t limit;
        ReadResult result;
        const char* bytes;
    };
    // A count of -1 means up to the end of the file. The limit is inclusive: 10 bytes pass a limit
    // of 10 and fail one of 9. It is held against the count asked for, so 1 << 30 is too_large
    // even though the file has 10 bytes. A range that runs out gives short_read with what was
    // there: offset 8 and count 5 yield "89".
    const Case cases[] = {
        {"whole", 0, -1, UINT64_MAX, ReadResult::ok, "0123456789"},
        {"a range", 3, 4, UINT64_MAX, ReadResult::ok, "3456"},
        {"to the end", 7, -1, UINT64_MAX, ReadResult::ok, "789"},
        {"past the end", 8, 5, UINT64_MAX, ReadResult::short_read, "89"},
        {"beyond the file", 20, 5, UINT64_MAX, ReadResult::short_read, ""},
        {"a negative offset", -1, 5, UINT64_MAX, ReadResult::short_read, ""},
        {"larger than the limit", 0, -1, 9, ReadResult::too_large, ""},
        {"a range larger than the limit", 0, 1 << 30, 1 << 20, ReadResult::too_large, ""},
        {"just the limit", 0, -1, 10, ReadResult::ok, "0123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out;
        EXPECT_EQ(read_file_range("r.bin", &out, c.offset, c.count, c.limit), c.result);
        EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes);
    }
    // The ranges above were only read, so the size is still that of the ten digits.
    EXPECT_EQ(regular_file_size("r.bin"), 10);
}
