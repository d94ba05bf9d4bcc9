/*
 * Checks the plug-in export list and the table of plug-in functions through the calls that fill
 * and query them. The fixture resets the subsystems around each test, because the list, the
 * function table with its count and dll_error are global state shared by the tests. Addresses go
 * in by name and come back through QOR_import, while pool and ExternDirs are read directly where
 * order or fill level matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "plugins/loader.h"
#include "run/reset.h"

namespace {

class ExportList : public ::testing::Test {
protected:
    void SetUp() override { reset_subsystems(); }
    void TearDown() override { reset_subsystems(); }
};

int a = 1, b = 2, c = 3;

void nothing() {}

}  // namespace

TEST_F(ExportList, FirstExportOfANameWins)
{
    ExportEntry* first = QOR_export("hook", &a);
    EXPECT_EQ(QOR_export("hook", &b), first);
    EXPECT_EQ(QOR_import("hook"), &a);
    EXPECT_EQ(QOR_import("hoo"), nullptr);     // exact names only
    EXPECT_EQ(QOR_import("hook2"), nullptr);
}

TEST_F(ExportList, RemovingAnyEntryKeepsTheOthers)
{
    // New entries go to the front, so these names end up at the tail, middle and head of the list,
    // and removing each in turn covers all three unlinking positions.
    const char* names[] = {"one", "two", "three"};
    int* values[] = {&a, &b, &c};
    for (const char* gone : names) {
        SCOPED_TRACE(gone);
        reset_subsystems();
        for (int i = 0; i < 3; ++i) QOR_export(names[i], values[i]);
        QOR_RemoveExport(gone);
        QOR_RemoveExport("never exported");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(QOR_import(names[i]), std::string(names[i]) == gone ? nullptr : values[i]) << names[i];
    }
}

TEST_F(ExportList, ImportsAnswerNullWhileALoadHasFailed)
{
    QOR_export("x", &a);
    // The error text hides the list without changing it: the entry can still be found, and
    // clearing the pointer brings the import back.
    dll_error = "Couldn't find QOR entrypoint";
    EXPECT_EQ(QOR_import("x"), nullptr);
    EXPECT_NE(findexportentry("x"), nullptr);
    dll_error = nullptr;
    EXPECT_EQ(QOR_import("x"), &a);
}

TEST_F(ExportList, TheRunTimeExportsItsNamesInOrder)
{
    init_plugins();
    const char* order[] = {"qor_fopen", "qor_fclose", "qor_malloc", "qor_free", "qor_rand", "qor_text_out",
        "stack", "sp", "wide", "height", "buffer", "background", "ss_time", "ss_status", "ss_exit",
        "process_size", "id_offset", "id_init_offset", "id_start_offset", "id_end_offset", "set_palette",
        "ghost", "region", "mem", "palette", "active_palette", "key"};
    // Newest first: the list read backwards is the export order.
    int i = static_cast<int>(sizeof order / sizeof order[0]);
    for (ExportEntry* e = pool; e; e = e->next) {
        // Stops before order[-1] is read if the list is longer than expected; i ending above 0
        // would mean a shorter one.
        ASSERT_GT(i, 0);
        EXPECT_STREQ(e->name, order[--i]);
    }
    EXPECT_EQ(i, 0);
}

TEST_F(ExportList, RegistrationsBeyondTheTableAreRefused)
{
    testing::internal::CaptureStdout();
    // One repeated name is enough to fill the table, since each registration takes its own slot.
    for (int k = 0; k < kExternSlots; ++k) CMP_export("f", nothing, 0);
    CMP_export("late", nothing, 0);
    CNT_export("ignored", nothing, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(nExt, kExternSlots);
    EXPECT_NE(ExternDirs[kExternSlots - 1], nullptr);
    EXPECT_NE(out.find("Plug-in function late refused: the table of 1024 plug-in functions is full"),
              std::string::npos);
    EXPECT_EQ(out.find("ignored"), std::string::npos);
}
