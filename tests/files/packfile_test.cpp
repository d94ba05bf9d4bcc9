/*
 * Checks that a program finds its own pack file and reads members from it, and that damaged,
 * foreign or withdrawn data is refused. The tests build pack files with write_packfile, then call
 * busca_packfile, which picks one from the working directory and records it in the globals
 * packfile and npackfiles. Only after that call can read_packfile find members, which it hands
 * over in packptr. Some tests alter the bytes on disk between building and searching.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "files/files_fixture.h"
#include "files/packfile.h"

namespace {

// A compiled program file's first bytes: kind byte 0x6A, header at 0x25A.
std::vector<uint8_t> program_bytes(const int32_t (&cells)[9])
{
    std::vector<uint8_t> b(0x25A + 40, 0);
    b[2] = 0x6A;
    // The nine cells take 36 of the 40 bytes reserved here. They are copied with memcpy because
    // 0x25A is not a multiple of 4, so the cells are not aligned in the file.
    for (int i = 0; i < 9; ++i) std::memcpy(&b[0x25A + 4 * i], &cells[i], 4);
    return b;
}

std::vector<PackEntry> directory_on_disk(const std::string& path)
{
    const std::vector<uint8_t> bytes = FilesFixture::read_file(path);
    PackHeader header{};
    std::vector<PackEntry> dir;
    EXPECT_EQ(parse_pack_header(bytes.data(), bytes.size(), &header), 0);
    // The directory follows the 24-byte header directly, and the count of its entries comes from
    // that header.
    EXPECT_EQ(parse_pack_directory(bytes.data() + 24, bytes.size() - 24, header.count, &dir), 0);
    return dir;
}

}  // namespace

class Packfile : public FilesFixture {
public:
    // Taken from the program image in mem, as the key of the running program; a pack file must
    // list it to be chosen.
    uint32_t our_key() const { return program_key(mem); }

    // Packs files (written first with the given contents) for `keys`.
    void pack(const std::string& out, std::vector<uint32_t> keys,
              const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::vector<std::string> paths;
        for (const auto& [name, text] : files) {
            write_text(name, text);
            paths.push_back(name);
        }
        // An empty string means success; otherwise the builder returns a message. The loose files
        // are removed afterwards, so a member found later can only have come from the pack.
        ASSERT_EQ(write_packfile(out, keys, paths), "");
        for (const auto& f : files) std::remove(f.first.c_str());
    }
    std::string member(const char* name)
    {
        // The result is the member's length, or negative on failure: -1 when it is not found, -2
        // when it is damaged. On success the buffer in packptr belongs to the caller, who frees
        // it. Failures are spelled like "<-1>", so one string comparison covers both outcomes.
        const int n = read_packfile(name);
        if (n < 0) return "<" + std::to_string(n) + ">";
        std::string s(reinterpret_cast<const char*>(packptr), static_cast<std::size_t>(n));
        std::free(packptr);
        packptr = nullptr;
        return s;
    }
};

TEST(ProgramKey, TheBuilderAndTheRunTimeAgree)
{
    int32_t cells[9] = {1, 2000, 1700, 0, 0, 8, 40, 0, 12000};
    const uint32_t loaded = program_key(cells);
    int32_t with_flags[9];
    std::memcpy(with_flags, cells, sizeof cells);
    // The first cell becomes 0x681 in the file while the loaded program has 1; both must give the
    // same key.
    with_flags[0] |= 0x680;   // flag bits the loader removes before the key is taken
    uint32_t from_file = 0;
    const std::vector<uint8_t> file = program_bytes(with_flags);
    ASSERT_EQ(program_key_of_file(file.data(), file.size(), &from_file), 0);
    EXPECT_EQ(from_file, loaded);
    cells[8] = 12001;         // every cell counts
    EXPECT_NE(program_key(cells), loaded);
    std::vector<uint8_t> not_a_program = file;
    not_a_program[2] = 0x73;
    EXPECT_EQ(program_key_of_file(not_a_program.data(), not_a_program.size(), &from_file), 1);
    // Ten bytes of the header are present, not the nine cells the key is made from, so the answer
    // is 1 as for a file of another kind.
    EXPECT_EQ(program_key_of_file(file.data(), 0x25A + 10, &from_file), 1);
}

TEST_F(Packfile, FoundAtStartForThisProgramOnly)
{
    pack("a.dat", {our_key() ^ 1}, {{"foreign.txt", "not ours"}});   // foreign keys: skipped
    // The matching key stands second in the list, so each key has to be compared, not just the
    // first.
    pack("b.dat", {7, our_key()}, {{"hero.fpg", "packed hero"}, {"empty.pal", ""}});
    // This file carries the right key as well, but only one pack file is used and b.dat is met
    // first.
    pack("c.dat", {our_key()}, {{"late.txt", "too late"}});
    busca_packfile();
    EXPECT_EQ(packfile, "b.dat");
    EXPECT_EQ(npackfiles, 2);
    EXPECT_EQ(member("gfx\\Hero.Fpg"), "packed hero");   // directories play no part
    EXPECT_EQ(member("sfx/HERO.FPG"), "packed hero");
    EXPECT_EQ(member("empty.pal"), "");                   // an empty member has length 0
    EXPECT_EQ(member("late.txt"), "<-1>");
    EXPECT_EQ(member("foreign.txt"), "<-1>");
}

TEST_F(Packfile, NoPackFile)
{
    write_text("a.dat", "dat\x1a\r\n");   // too short for a header
    busca_packfile();
    EXPECT_EQ(packfile, "");
    EXPECT_EQ(npackfiles, 0);
    EXPECT_EQ(member("hero.fpg"), "<-1>");
    // A directory that ends early: no pack file at all, not even a later one.
    pack("b.dat", {our_key()}, {{"x.txt", "x"}, {"y.txt", "y"}});
    pack("c.dat", {our_key()}, {{"z.txt", "z"}});
    std::vector<uint8_t> bytes = read_file("b.dat");
    // What remains is the header (24), the first entry (28) and 10 bytes of the second, although
    // the header still announces two entries.
    bytes.resize(24 + 28 + 10);
    write_file("b.dat", bytes);
    busca_packfile();
    EXPECT_EQ(npackfiles, 0);
}

TEST_F(Packfile, CorruptMemberAnswersMinusTwo)
{
    pack("p.dat", {our_key()}, {{"a.txt", std::string(500, 'a')}, {"b.txt", "bbb"}});
    std::vector<uint8_t> bytes = read_file("p.dat");
    const std::vector<PackEntry> dir = directory_on_disk("p.dat");
    // Flips bytes 2 to 9 of the first member's stored data; its directory entry stays correct.
    for (int i = 2; i < 10; ++i) bytes[static_cast<std::size_t>(dir[0].offset + i)] ^= 0xFF;
    // A stored length that lies about the member.
    uint32_t longer = 4;
    // Byte 24 of the second entry begins its length: 24 for the header, 28 for the first entry,
    // then 24 more. It now says 4 for the three bytes "bbb".
    std::memcpy(&bytes[24 + 28 + 24], &longer, 4);
    write_file("p.dat", bytes);
    busca_packfile();
    EXPECT_EQ(member("a.txt"), "<-2>");
    EXPECT_EQ(member("b.txt"), "<-2>");
}

TEST_F(Packfile, WithdrawnByFopenAndSave)
{
    pack("p.dat", {our_key()}, {{"hero.fpg", "packed"}, {"game.sav", "packed save"}, {"keep.txt", "kept"}});
    busca_packfile();
    EXPECT_EQ(call("fopen", {str(kName, "gfx/HERO.fpg"), str(kOther, "r")}), 0);   // not on disk; withdrawn anyway
    EXPECT_EQ(member("hero.fpg"), "<-1>");
    EXPECT_EQ(call("save", {str(kName, "game.sav"), 9, 4}), kName);
    EXPECT_EQ(member("game.sav"), "<-1>");
    EXPECT_EQ(member("keep.txt"), "kept");
    const std::vector<PackEntry> dir = directory_on_disk("p.dat");   // withdrawn on disk too
    // A withdrawn entry keeps its slot with the first byte of its name set to zero, so KEEP.TXT is
    // still the third entry.
    EXPECT_EQ(dir[0].name[0], 0);
    EXPECT_EQ(dir[1].name[0], 0);
    EXPECT_STREQ(dir[2].name, "KEEP.TXT");
    busca_packfile();   // the next start sees the withdrawal
    EXPECT_EQ(member("hero.fpg"), "<-1>");
    EXPECT_EQ(member("keep.txt"), "kept");
}

TEST_F(Packfile, RememberedByItsNameInTheStartDirectory)
{
    pack("p.dat", {our_key()}, {{"hero.fpg", "packed"}});
    busca_packfile();
    std::filesystem::create_directory("sub");
    ASSERT_EQ(chdir("sub"), 0);
    EXPECT_EQ(member("hero.fpg"), "<-1>");   // cannot be opened from here: the caller falls back
    ASSERT_EQ(chdir(".."), 0);
    // The failed read did not forget the pack file: it answers again without another
    // busca_packfile.
    EXPECT_EQ(member("hero.fpg"), "packed");
}

TEST_F(Packfile, BuilderRefusals)
{
    write_text("a.txt", "a");
    std::filesystem::create_directory("d");
    write_text("d/A.TXT", "A");
    write_text("sixteen_chars.ab", "long");
    EXPECT_NE(write_packfile("o.dat", {}, {"a.txt"}), "");
    EXPECT_NE(write_packfile("o.dat", {1, 2, 3, 4}, {"a.txt"}), "");
    EXPECT_NE(write_packfile("o.dat", {1}, {}), "");
    // Both paths become the member name A.TXT, because directories are dropped and letter case
    // does not count. The last line of this test shows that d/A.TXT alone is accepted.
    EXPECT_NE(write_packfile("o.dat", {1}, {"a.txt", "d/A.TXT"}), "");   // the same member twice
    // The name is exactly 16 characters long without its closing zero.
    EXPECT_NE(write_packfile("o.dat", {1}, {"sixteen_chars.ab"}), "");   // does not fit an entry
    EXPECT_NE(write_packfile("o.dat", {1}, {"missing.txt"}), "");
    EXPECT_EQ(write_packfile("o.dat", {1}, {"d/A.TXT"}), "");
}
