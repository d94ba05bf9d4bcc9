/*
 * Gives each test an empty directory under /tmp as working directory and game root, so relative
 * names used by tests and built-ins land there. SetUp notes the old working directory before
 * leaving it; TearDown closes what the game left open, goes back there and only then deletes the
 * tree. The file helpers use plain stdio and stat, so tests can check results without the code
 * under test.
 */
#include "files/files_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "files/confine.h"
#include "files/fileio.h"
#include "files/packfile.h"

void FilesFixture::SetUp()
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    saved_cwd_ = cwd;
    char templ[] = "/tmp/qora_files_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    scratch = templ;
    ASSERT_EQ(chdir(templ), 0);
    BuiltinFixture::SetUp();   // start-up runs in the scratch directory
    set_game_root(scratch);    // and the game's files stay inside it, as in a run
}

void FilesFixture::TearDown()
{
    for (std::FILE*& f : tabfiles) {
        if (f) std::fclose(f);
        f = nullptr;
    }
    packfile_reset();
    BuiltinFixture::TearDown();
    chdir(saved_cwd_.c_str());
    std::error_code ec;
    // The error_code overload reports a failed removal there instead of throwing out of TearDown.
    std::filesystem::remove_all(scratch, ec);
}

void FilesFixture::write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void FilesFixture::write_text(const std::string& path, const std::string& text)
{
    write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> FilesFixture::read_file(const std::string& path)
{
    std::vector<uint8_t> out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // A missing file reads as an empty one; exists() tells the two apart.
    if (!f) return out;
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return out;
}

bool FilesFixture::exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::vector<uint8_t> FilesFixture::noise(std::size_t count, uint32_t seed)
{
    std::vector<uint8_t> out(count);
    // The added 1 turns seed 0 into state 1; from state 0 the xorshift steps below would give
    // zeros for ever.
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

void FilesFixture::expect_error(int number, const char* name, std::initializer_list<int32_t> params)
{
    std::string out;
    EXPECT_TRUE(ends_run(name, params, &out)) << name;
    EXPECT_NE(out.find("Error " + std::to_string(number) + " (" + name + ")"), std::string::npos) << out;
}
