// Real files that Debian packages install: the tests read them at their
// installed place and fail clearly when the package is missing
// (scripts/install-deps installs every package named here).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The bytes of `path`, installed by `package`; empty after a test failure
// naming the package when the file is not there.
inline std::vector<uint8_t> packaged_file(const std::string& path, const char* package)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << path << " is missing: scripts/install-deps installs the package " << package;
        return {};
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
