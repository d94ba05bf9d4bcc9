#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <filesystem>

#include "files/archive.h"
#include "files/files_fixture.h"
#include "files/lookup.h"
#include "files/packfile.h"
#include "run/loader.h"

namespace {

// A zip archive with the given members (name, bytes).
void make_zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members)
{
    zipFile z = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, bytes] : members) {
        ASSERT_EQ(zipOpenNewFileInZip(z, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        zipWriteInFileInZip(z, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
}

std::string contents(std::FILE* f)
{
    std::string s;
    int c;
    while ((c = std::fgetc(f)) != EOF) s += static_cast<char>(c);
    std::fclose(f);
    return s;
}

}  // namespace

class Lookup : public FilesFixture {
public:
    // qor_open_file on a copy of `name`: the file's contents, or "<null>".
    std::string open(const std::string& name, std::string* changed = nullptr)
    {
        std::vector<char> buf(name.begin(), name.end());
        buf.push_back(0);
        testing::internal::CaptureStdout();
        std::FILE* f = qor_open_file(buf.data());
        last_output = testing::internal::GetCapturedStdout();
        if (changed) *changed = buf.data();
        return f ? contents(f) : "<null>";
    }
    std::string last_output;
};

TEST(LookupSpellings, EightSpellingsInOrder)
{
    const std::vector<std::string> hero = {"gfx/Hero.FPG", "FPG/gfx/Hero.FPG", "FPG/GFX/HERO.FPG", "Hero.FPG",
                                           "HERO.FPG", "hero.fpg", "FPG/Hero.FPG", "fpg/hero.fpg"};
    EXPECT_EQ(lookup_spellings("gfx/Hero.FPG"), hero);
    // Without an extension the name as given comes twice and no "/" is put in front.
    const std::vector<std::string> plain = {"Data", "Data", "DATA", "Data", "DATA", "data", "Data", "data"};
    EXPECT_EQ(lookup_spellings("Data"), plain);
    // A name from the root gets no "E/" in front of the whole name.
    EXPECT_EQ(lookup_spellings("/x/a.b")[1], "b/x/a.b");
    EXPECT_EQ(lookup_spellings("/x/a.b")[1].substr(0, 2), "b/");
}

TEST_F(Lookup, FindsEachSpellingOnDisk)
{
    const char* cases[] = {"gfx/Hero.FPG", "FPG/gfx/Hero.FPG", "FPG/GFX/HERO.FPG", "Hero.FPG",
                           "HERO.FPG",     "hero.fpg",         "FPG/Hero.FPG",     "fpg/hero.fpg"};
    for (const char* on_disk : cases) {
        SCOPED_TRACE(on_disk);
        for (const char* d : {"gfx", "FPG", "fpg", "Hero.FPG", "HERO.FPG", "hero.fpg"}) std::filesystem::remove_all(d);
        const std::filesystem::path path(on_disk);
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
        write_text(on_disk, on_disk);
        std::string changed;
        EXPECT_EQ(open("gfx\\Hero.FPG", &changed), on_disk);
        EXPECT_EQ(changed, "gfx/Hero.FPG");   // the caller's string has forward slashes now
    }
    // The game's capital G is found only through the case-folded spellings.
    for (const char* d : {"gfx", "FPG", "Hero.FPG", "HERO.FPG", "hero.fpg"}) std::filesystem::remove_all(d);
    EXPECT_EQ(open("Gfx\\Hero.FPG"), "fpg/hero.fpg");
}

TEST_F(Lookup, NotFoundAnywherePrintsTheLastSpelling)
{
    EXPECT_EQ(open("Gfx\\Hero.FPG"), "<null>");
    EXPECT_NE(last_output.find("failed to load fpg/hero.fpg\n"), std::string::npos) << last_output;
    EXPECT_EQ(open(""), "<null>");
    // Too long for the lookup buffers: not found, never cut into a shorter name.
    write_text(std::string(144, 'a'), "144");
    EXPECT_EQ(open(std::string(144, 'a')), "144");
    EXPECT_EQ(open(std::string(145, 'a')), "<null>");
    // A directory of the name is not the file.
    std::filesystem::create_directory("dir.txt");
    EXPECT_EQ(open("dir.txt"), "<null>");
}

TEST_F(Lookup, ArchiveIsTheLastResort)
{
    make_zip("data.qor", {{"Hero.fpg", "zipped hero"}, {"empty.txt", ""}, {"map/level.map", "level one"}});
    EXPECT_EQ(open("gfx\\HERO.FPG"), "zipped hero");   // member names compare in any letter case
    EXPECT_NE(last_output.find("FOUND IT!"), std::string::npos);
    EXPECT_EQ(open("empty.txt"), "<null>");            // a member of size 0 counts as not found
    EXPECT_EQ(open("LEVEL.MAP"), "level one");         // second try: ext/last
    write_text("hero.fpg", "on disk");
    EXPECT_EQ(open("HERO.FPG"), "on disk");            // the file system comes first
}

TEST_F(Lookup, DamagedArchivesAreNotFound)
{
    write_text("data.qor", "PK\x03\x04 this is no archive");
    EXPECT_EQ(open("x.txt"), "<null>");
    // A member whose stored bytes are damaged fails its checksum.
    make_zip("data.qor", {{"a.txt", std::string(2000, 'a')}});
    std::vector<uint8_t> bytes = read_file("data.qor");
    for (std::size_t i = 40; i < 60; ++i) bytes[i] ^= 0x5A;
    write_file("data.qor", bytes);
    EXPECT_EQ(open("a.txt"), "<null>");
}

TEST_F(Lookup, BundledArchiveIsReadFromTheExecutable)
{
    make_zip("inner.zip", {{"level.dat", "appended"}});
    std::vector<uint8_t> exe(1000, 0x7F);   // stands for the run-time and the program
    const std::vector<uint8_t> zip = read_file("inner.zip");
    exe.insert(exe.end(), zip.begin(), zip.end());
    for (const char c : std::string("\x01\x00\x00\x00\x00\x00\x00\x00" "DX", 10)) exe.push_back(static_cast<uint8_t>(c));
    write_file("game", exe);
    exebin = scratch + "/game";
    datastartpos = 1000;
    EXPECT_EQ(open("LEVEL.DAT"), "appended");
    datastartpos = 0;
    exebin.clear();
    EXPECT_EQ(open("LEVEL.DAT"), "<null>");   // without the appended archive: data.qor, absent here
}

namespace {

using NotFound = FilesFixture;

// The places the not-found line names: the folder always, the pack file and
// the data archive only when they exist and the built-in searched them.
TEST_F(NotFound, TheLineNamesThePlacesThatExistAndWereSearched)
{
    struct Case {
        Searched searched;
        bool pack, archive;   // a pack file is open; data.qor lies in the folder
        const char* places;   // after the folder
    };
    const Case cases[] = {
        {Searched::pack_folder_and_archive, false, false, ""},
        {Searched::pack_folder_and_archive, true, false, ", the pack file"},
        {Searched::pack_folder_and_archive, true, true, ", the pack file, the data archive"},
        {Searched::pack_folder_and_archive, false, true, ", the data archive"},
        {Searched::folder_and_archive, true, true, ", the data archive"},
        {Searched::folder_only, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.places);
        npackfiles = c.pack ? 3 : 0;
        if (c.archive)
            make_zip("data.qor", {{"other.txt", "x"}});
        else
            std::remove("data.qor");
        testing::internal::CaptureStderr();
        report_not_found("gone.fpg", c.searched);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "qora: gone.fpg: not found (looked in the folder " + scratch + c.places + ")\n");
    }
    npackfiles = 0;
}

}  // namespace
