// The memory budget: one limit for what a game holds, read from
// QORA_MEMORY_LIMIT, that every holder asks before it allocates.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "files/files_fixture.h"
#include "graphics/graphic_table.h"
#include "video/screen.h"
#include "vm/budget.h"

namespace {

TEST(MemoryLimit, FormsAccepted)
{
    struct Case {
        const char* text;
        bool ok;
        uint64_t bytes;
    };
    const Case cases[] = {
        {"1000", true, 1000},          {"64K", true, 64 << 10},      {"64k", true, 64 << 10},
        {"3M", true, 3 << 20},         {"3MiB", true, 3 << 20},      {"2G", true, uint64_t{2} << 30},
        {"2GiB", true, uint64_t{2} << 30}, {"", false, 0},           {"M", false, 0},
        {"-5", false, 0},              {"12T", false, 0},            {"1.5G", false, 0},
        {"4Mx", false, 0},             {"99999999999999999999", false, 0}, {"17179869184G", false, 0},
    };
    for (const Case& c : cases) {
        uint64_t bytes = 0;
        EXPECT_EQ(parse_memory_limit(c.text, &bytes), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes) << c.text;
        }
    }
}

class Budget : public FilesFixture {
protected:
    static constexpr int32_t kName = 3000;

    void SetUp() override
    {
        FilesFixture::SetUp();
        setenv("QORA_MEMORY_LIMIT", "1M", 1);
        budget_reset();
        alloc_screen_buffers();   // counted again under the small budget: 2 x 64,000 bytes
    }
    void TearDown() override
    {
        unsetenv("QORA_MEMORY_LIMIT");
        FilesFixture::TearDown();
    }
};

TEST_F(Budget, LoadsPastTheBudgetFailAsOutOfMemory)
{
    EXPECT_EQ(budget_limit(), uint64_t{1} << 20);
    EXPECT_EQ(budget_used(), 128000u);
    // A malloc block of 700,000 bytes fits; a second one does not, until
    // the first is freed.
    const int32_t block = call("malloc", {175000});
    ASSERT_NE(block, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call_ignoring(100, "malloc", {175000}), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "qora: malloc: 700008 more bytes would pass the memory budget of 1 MiB (828008 bytes held; "
                   "QORA_MEMORY_LIMIT)\n");
    // Other holders share the same budget.
    EXPECT_EQ(call_ignoring(100, "new_map", {500, 500, 0, 0, 1}), 0);
    write_file("big.map", std::vector<uint8_t>(300000, 0));
    EXPECT_EQ(call_ignoring(100, "load_fpg", {str(kName, "big.map")}), 0);
    write_file("big.fnt", std::vector<uint8_t>(300000, 0));
    EXPECT_EQ(call_ignoring(118, "load_fnt", {str(kName, "big.fnt")}), 0);
    EXPECT_EQ(call("free", {block}), 1);
    EXPECT_EQ(budget_used(), 128000u);
    // With the room back the same loads work, and unloading gives it back.
    const int32_t map = call("new_map", {500, 500, 0, 0, 1});
    EXPECT_GT(map, 0);
    EXPECT_EQ(budget_used(), 128000u + 1398 + 250000);
    call("unload_map/pcx", {map});
    EXPECT_EQ(budget_used(), 128000u);
}

TEST_F(Budget, AScreenPastTheBudgetIsTheFatalOutOfMemory)
{
    std::string out;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ends_run("set_mode", {1024768}, &out));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("qora: set_mode: 1572864 more bytes would pass the memory "
                                                          "budget of 1 MiB"),
              std::string::npos);
    EXPECT_NE(out.find("Error: "), std::string::npos);
}

}  // namespace
