// The game sees one tree: the folder it started in and what is below it.
// Every built-in that takes a path refuses one that leaves it, through "..",
// an absolute path or a symbolic link, with its own not-found or refusal
// answer and one line on standard error; paths inside stay usable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "files/confine.h"
#include "files/files_fixture.h"
#include "plugins/loader.h"

namespace {

namespace fs = std::filesystem;

// Each test starts in the scratch folder with a second folder beside it and four links in place:
// link_out and link_file lead to things that exist outside, dangling leads to an outside file that
// does not exist yet, and link_in leads to a folder inside. The links look like ordinary inside
// names, so only following them tells the two kinds apart.
class Confine : public FilesFixture {
protected:
    // Start cells for a call's first string, its second string and loaded data. They lie 300 cells
    // apart so that one call can use all three without overlap.
    static constexpr int32_t kName = 3000, kOther = 3300, kData = 3600;
    std::string outside;   // a folder beside the game's, never to be touched

    // The base SetUp must run first: scratch is used to name the outside folder, and the relative
    // names below are created in the scratch folder.
    void SetUp() override
    {
        FilesFixture::SetUp();
        // The outside folder's path begins with the whole text of scratch, so a check that merely
        // compared leading characters, without minding the "/", would take it for an inside path.
        outside = scratch + "_outside";
        fs::create_directory(outside);
        write_text(outside + "/secret.txt", "secret");
        fs::create_directory("sub");
        write_text("sub/in.txt", "inside");
        fs::create_directory_symlink(outside, "link_out");
        fs::create_symlink(outside + "/secret.txt", "link_file");
        fs::create_symlink(outside + "/new.txt", "dangling");   // points at nothing yet
        fs::create_directory_symlink("sub", "link_in");
    }
    void TearDown() override
    {
        // The outside folder is a sibling of scratch, so it is removed on its own. The error_code
        // form does not throw, which lets the base TearDown run even if the removal fails.
        std::error_code ec;
        fs::remove_all(outside, ec);
        FilesFixture::TearDown();
    }
    // s and s2 write to different cells. A call with two strings needs one of each, since a second
    // s() would overwrite the first text.
    int32_t s(const std::string& text) { return str(kName, text); }
    int32_t s2(const std::string& text) { return str(kOther, text); }
};

TEST_F(Confine, PathsThatLeaveTheFolderAreRefusedByEveryBuiltIn)
{
    struct Case {
        const char* what;
        // Held back as a function so that the built-in runs inside the loop, once standard error
        // is being captured. The lambdas take the locals above by reference.
        std::function<int32_t()> run;
        int32_t refused;   // the built-in's answer
    };
    const std::string abs_secret = outside + "/secret.txt";
    // Names beside the scratch folder, of this test's own (the folder above
    // is shared).
    const std::string own = fs::path(scratch).filename().string();
    const std::string made = "../" + own + "_made.txt", made_a = "../" + own + "_made_a";
    // save_map and save_pcx get a map that exists, so that their refusal comes from the path and
    // not from a bad map code.
    const int32_t map = call("new_map", {2, 2, 0, 0, 7});
    ASSERT_GT(map, 0);
    // Cases using call_ignoring are those where the built-in also raises a numbered error; that
    // error has to be ignored for the answer to be seen. The refusal is 0 except for load_pcm and
    // load_song, where it is -1.
    const Case cases[] = {
        {"fopen .. for writing", [&] { return call("fopen", {s(made), s2("w")}); }, 0},
        {"fopen an absolute path", [&] { return call("fopen", {s(abs_secret), s2("r")}); }, 0},
        {"fopen through a linked folder", [&] { return call("fopen", {s("link_out/secret.txt"), s2("r")}); }, 0},
        {"fopen a linked file", [&] { return call("fopen", {s("link_file"), s2("r+")}); }, 0},
        {"fopen a dangling link for writing", [&] { return call("fopen", {s("dangling"), s2("w")}); }, 0},
        {"load through ..", [&] { return call("load", {s("../" + fs::path(outside).filename().string() + "/secret.txt"), kData}); }, 0},
        {"load a linked file", [&] { return call("load", {s("link_file"), kData}); }, 0},
        {"load_pal a linked file", [&] { return call_ignoring(102, "load_pal", {s("link_file")}); }, 0},
        {"load_pcm an absolute path", [&] { return call_ignoring(128, "load_pcm/wav", {s(abs_secret), 0}); }, -1},
        {"load_song a linked file", [&] { return call_ignoring(167, "load_song", {s("link_file"), 0}); }, -1},
        {"load_fpg a linked file", [&] { return call_ignoring(105, "load_fpg", {s("link_file")}); }, 0},
        {"load_map through a linked folder", [&] { return call_ignoring(143, "load_map/pcx", {s("link_out/secret.txt")}); }, 0},
        {"load_fnt an absolute path", [&] { return call_ignoring(114, "load_fnt", {s(abs_secret)}); }, 0},
        {"save_map over a linked file", [&] { return call_ignoring(123, "save_map", {0, map, s("link_file")}); }, 0},
        {"save_pcx over a linked file", [&] { return call_ignoring(123, "save_pcx", {0, map, s("link_file")}); }, 0},
        {"save over a linked file", [&] { return call("save", {s("link_file"), 9, 4}); }, 0},
        {"decode_file a linked file", [&] { return call_ignoring(105, "decode_file", {s("link_file"), s2("k")}); }, 0},
        {"uncompress_file a linked file", [&] { return call_ignoring(105, "uncompress_file", {s("link_file")}); }, 0},
        {"mkdir ..", [&] { return call("mkdir", {s(made_a + "/b")}) + (fs::exists(scratch + "/" + made_a) ? 1 : 0); }, 0},
        {"mkdir through a linked folder", [&] { return call("mkdir", {s("link_out/made")}) + (fs::exists(outside + "/made") ? 1 : 0); }, 0},
        {"chdir ..", [&] { return call("chdir", {s("..")}); }, 0},
        {"chdir an absolute path", [&] { return call("chdir", {s(outside)}); }, 0},
        {"chdir a linked folder", [&] { return call("chdir", {s("link_out")}); }, 0},
        {"get_fileinfo through ..", [&] { return call("get_fileinfo", {s("../x/secret.txt")}); }, 0},
        {"get_fileinfo a linked file", [&] { return call("get_fileinfo", {s("link_file")}); }, 0},
        {"encode_file a linked file", [&] { return call_ignoring(105, "encode_file", {s("link_file"), s2("k")}); }, 0},
        {"compress_file a linked file", [&] { return call_ignoring(105, "compress_file", {s("link_file")}); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Captured anew for each case, so that a message from one built-in cannot stand in for a
        // missing one from the next.
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.run(), c.refused);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("outside the game's folder " + scratch + "; refused\n"), std::string::npos) << err;
        // The first line break must be the last character: "abc\n" has size 4 and its break at 3.
        // Empty text would pass this test as well, because npos equals a size of 0 minus 1, so it
        // is the check above that demands a message.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        // A chdir that went through would show here, and would also shift the relative paths of
        // the later cases.
        EXPECT_EQ(fs::current_path(), fs::path(scratch));
    }
    // remove takes no folders at all: a pattern with one matches nothing.
    const std::string victim = scratch + "_victim.txt";
    // The file has to exist beforehand. remove answers 0 after deleting files too, so only the
    // file's survival shows that nothing matched.
    write_text(victim, "kept");
    EXPECT_EQ(call("remove", {s("../" + own + "_victim.txt")}), 0);
    EXPECT_TRUE(fs::exists(victim));
    fs::remove(victim);
    // Nothing outside was created or changed.
    EXPECT_EQ(read_file(abs_secret), (std::vector<uint8_t>{'s', 'e', 'c', 'r', 'e', 't'}));
    // Opening the dangling link with "w" would have created its target, which is this file.
    EXPECT_FALSE(fs::exists(outside + "/new.txt"));
    EXPECT_FALSE(fs::exists(scratch + "/" + made));
    // mkdir answers 0 for a folder it has made as well, so the folder's absence is the real
    // evidence of a refusal.
    EXPECT_FALSE(fs::exists(scratch + "/" + made_a));
}

// The loader is called directly, not through a built-in. The file exists, so "Not found" on
// standard output is not due to absence; and since its text could not load as a library anyway,
// the line on standard error is what ties the failure to the path.
TEST_F(Confine, APluginFromOutsideIsNotLoaded)
{
    write_text(outside + "/x.so", "not even a library");
    std::string name = "../" + fs::path(outside).filename().string() + "/x.so";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(QOR_LoadDll(name.data()), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Not found"), std::string::npos);
    EXPECT_NE(err.find("outside the game's folder"), std::string::npos) << err;
}

// The counterpart of the refusals: links, "..", absolute paths and new folders all work as long as
// the place they lead to is inside.
TEST_F(Confine, PathsInsideStayUsable)
{
    const int32_t h = call("fopen", {s("link_in/in.txt"), s2("r")});
    EXPECT_GT(h, 0);
    call("fclose", {h});
    // Absolute and containing "..", yet it resolves to sub/in.txt under scratch, so neither
    // feature is a reason to refuse by itself.
    const int32_t h2 = call("fopen", {s(scratch + "/sub/../sub/in.txt"), s2("r")});
    EXPECT_GT(h2, 0);
    call("fclose", {h2});
    // On success load answers with the cell of the name it was given, not with 1.
    EXPECT_EQ(call("load", {s("sub/in.txt"), kData}), kName);
    EXPECT_EQ(call("chdir", {s("sub")}), 1);
    EXPECT_EQ(call("chdir", {s("..")}), 1);   // back to the root is inside
    EXPECT_EQ(fs::current_path(), fs::path(scratch));
    EXPECT_EQ(call("chdir", {s("link_in")}), 1);
    // The current folder is now sub, reached through link_in, so both this path and the check
    // below are relative to it.
    EXPECT_EQ(call("mkdir", {s("made/deeper")}), 0);
    EXPECT_TRUE(fs::is_directory("made/deeper"));
    // save keeps only the name, in an extension folder or here: a "dat"
    // folder linked outside is passed over for the plain name.
    ASSERT_EQ(chdir(scratch.c_str()), 0);
    // From "../game.dat" save keeps "game.dat" and tries dat/game.dat first. The link would take
    // that to the outside folder, so it is refused with a message and the file lands in scratch as
    // game.dat.
    fs::create_directory_symlink(outside, "dat");
    testing::internal::CaptureStderr();
    EXPECT_EQ(call("save", {s("../game.dat"), 9, 4}), kName);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("dat/game.dat: outside"), std::string::npos);
    EXPECT_TRUE(fs::exists(scratch + "/game.dat"));
    EXPECT_FALSE(fs::exists(outside + "/game.dat"));
}

TEST_F(Confine, AnywhereLiftsTheConfinement)
{
    setenv("QORA_FILES", "anywhere", 1);
    set_game_root(scratch);
    // Unset at once so that the setting does not reach later tests; the empty root has to keep the
    // confinement lifted without it.
    unsetenv("QORA_FILES");
    EXPECT_EQ(game_root(), "");
    const int32_t h = call("fopen", {s("link_file"), s2("r")});
    EXPECT_GT(h, 0);
    call("fclose", {h});
}

TEST(ResolveGamePath, FollowsLinksAndDotsAsTheSystemWould)
{
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char templ[] = "/tmp/qora_resolve_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const std::string base = templ;
    fs::create_directories(base + "/a/b");
    fs::create_directory_symlink("a/b", base + "/to_b");
    // Two links that point at each other never reach a real file; the expected answer is an empty
    // string.
    fs::create_symlink("loop2", base + "/loop1");
    fs::create_symlink("loop1", base + "/loop2");
    fs::create_symlink("/", base + "/to_root");
    struct Case {
        std::string path, real;
    };
    // Links are followed before a later ".." applies: to_b/.. is first a/b and then a, whereas
    // cutting the text would give base. A missing part is kept by name and cancelled by its "..",
    // an absolute link starts again at "/", and ".." at the root stays there.
    const Case cases[] = {
        {base + "/a/./b/../b", base + "/a/b"},
        {base + "/to_b/..", base + "/a"},   // ".." after a link leaves the link's target
        {base + "/to_b/missing/../c", base + "/a/b/c"},
        {base + "/to_root/tmp", "/tmp"},
        {base + "/loop1", ""},
        {"/../..", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_game_path(c.path), c.real) << c.path;
    std::error_code ec;
    // remove_all deletes a link itself and does not descend into its target, which is vital here
    // because to_root points at "/".
    fs::remove_all(base, ec);
}

}  // namespace
