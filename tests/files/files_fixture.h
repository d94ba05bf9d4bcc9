// Built-in calls run in a scratch directory of their own, created empty for
// each test and removed after it, with helpers to write and read files there.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lib/builtin_fixture.h"

class FilesFixture : public BuiltinFixture {
public:
    static constexpr int32_t kName = kStrings;          // first game string
    static constexpr int32_t kOther = kStrings + 100;   // second game string
    static constexpr int32_t kData = 6000;              // free cells for data

    void SetUp() override;
    void TearDown() override;

    static void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
    static void write_text(const std::string& path, const std::string& text);
    static std::vector<uint8_t> read_file(const std::string& path);
    static bool exists(const std::string& path);
    // `count` pseudo-random bytes (the same for the same seed).
    static std::vector<uint8_t> noise(std::size_t count, uint32_t seed = 1);

    // A game string at cell c (no header) and its cell index.
    int32_t str(int32_t c, const std::string& s)
    {
        put_string(c, s);
        return c;
    }
    // The run is ended by error `number` of built-in `name`.
    void expect_error(int number, const char* name, std::initializer_list<int32_t> params);

    std::string scratch;   // absolute path of the scratch directory

private:
    std::string saved_cwd_;
};
