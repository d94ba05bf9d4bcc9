#include "files/archive.h"

#include <unzip.h>

#include <cstdlib>
#include <cstring>

#include "files/osdep.h"

std::string exebin;
int64_t datastartpos = 0;
uint8_t* zipptr = nullptr;
std::size_t ziplen = 0;

namespace {

std::FILE* zipout = nullptr;
constexpr int case_insensitive = 2;   // unzLocateFile's comparison mode

void zip_log(const char* format, long long a, long long b = 0)
{
    if (!zipout) return;
    std::fprintf(zipout, format, a, b);
    std::fflush(zipout);
}

void log_member()
{
    zip_log("zipptr %llx, len: %lld\n", static_cast<long long>(reinterpret_cast<uintptr_t>(zipptr)),
            static_cast<long long>(ziplen));
}

std::FILE* stream_over_member()
{
    return fmemopen(zipptr, ziplen, "rb");
}

}  // namespace

std::string archive_path()
{
    return datastartpos != 0 ? exebin : std::string("data.qor");
}

std::size_t read_archive_member(const char* path, const char* member, uint8_t** out)
{
    *out = nullptr;
    unzFile zip = unzOpen(path);
    std::printf("loaded zip: %lx %s %lld\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(zip)),
                exebin.c_str(), static_cast<long long>(datastartpos));
    std::printf("Looking for %s\n", member);
    if (!zip) return 0;
    std::size_t got = 0;
    unz_file_info info;
    if (unzGoToFirstFile(zip) == UNZ_OK && unzLocateFile(zip, member, case_insensitive) == UNZ_OK &&
        unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
        info.uncompressed_size > 0 && info.uncompressed_size <= zip_member_limit &&
        unzOpenCurrentFile(zip) == UNZ_OK) {
        std::printf("FOUND IT!");
        const std::size_t size = info.uncompressed_size;
        auto* buffer = static_cast<uint8_t*>(std::malloc(size));
        if (buffer) {
            const int n = unzReadCurrentFile(zip, buffer, static_cast<unsigned>(size));
            // A damaged member (bad checksum, short data) counts as not found.
            const bool whole = n == static_cast<int>(size) && unzCloseCurrentFile(zip) == UNZ_OK;
            std::printf("Read %d of %lu byte\n", n, static_cast<unsigned long>(size));
            if (whole) {
                got = size;
                *out = buffer;
            } else {
                std::free(buffer);
            }
        } else {
            unzCloseCurrentFile(zip);
        }
    }
    unzClose(zip);
    return got;
}

std::size_t qorz_open_file(const char* member)
{
    std::printf("qorz open file: %s\n", member);
    uint8_t* bytes = nullptr;
    const std::size_t n = read_archive_member(archive_path().c_str(), member, &bytes);
    if (n == 0) return 0;
    std::free(zipptr);
    zipptr = bytes;
    ziplen = n;
    return n;
}

std::FILE* memz_open_file(char* name)
{
    if (!zipout) zipout = std::fopen("zipout.txt", "w");
    zip_log("unzip.c: %lld\n", 119);
    for (char* p = name; *p; ++p)
        if (*p == '\\') *p = '/';
    const NameParts parts = _splitpath(name);
    if (!parts.last.empty() && parts.last.size() <= max_name_len && qorz_open_file(parts.last.c_str()) > 0) {
        log_member();
        return stream_over_member();
    }
    std::string second = parts.ext_bare();
    if (!second.empty()) second += '/';
    second += parts.last;
    if (!second.empty() && second.size() <= max_name_len && qorz_open_file(second.c_str()) > 0) {
        log_member();
        log_member();
        return stream_over_member();
    }
    return nullptr;
}
