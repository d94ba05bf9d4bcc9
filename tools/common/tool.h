// Small pieces every command-line tool shares: the version line and the
// reason an input file cannot be used.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace tool {

// "NAME (qora) VERSION" on standard output; the version is the project's.
inline int print_version(const char* name)
{
    std::printf("%s (qora) %s\n", name, QORA_VERSION);
    return 0;
}

// Empty when `path` names a readable regular file; otherwise what is wrong
// with it, in words fit to follow "PATH: ": "does not exist", "is a
// directory" or "cannot be read: REASON".
inline std::string unreadable_reason(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "does not exist";
        return std::string("cannot be read: ") + std::strerror(errno);
    }
    if (S_ISDIR(st.st_mode)) return "is a directory";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::string("cannot be read: ") + std::strerror(errno);
    std::fclose(f);
    return {};
}

}  // namespace tool
