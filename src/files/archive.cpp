/*
 * Looks a game file up in the zip archive and hands its bytes back as a memory stream. Control
 * runs from memz_open_file through qorz_open_file and read_archive_member, which opens the archive
 * with the zip library, to read_zip_member, which reaches the archive only through a table of
 * calls. There the member is located, its claimed size tested and its bytes read in pieces. A
 * successful lookup replaces the buffer in zipptr and ziplen, and the stream lies over that same
 * buffer, so a stream must be finished with before the next successful lookup.
 */
#include "files/archive.h"

#include <unzip.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files/confine.h"
#include "files/dos_names.h"
#include "files/readfile.h"
#include "vm/trace.h"

std::string exebin;
int64_t datastartpos = 0;
uint8_t* zipptr = nullptr;
std::size_t ziplen = 0;

namespace {

std::FILE* zipout = nullptr;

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
    // The stream borrows the buffer: closing it does not free zipptr. The calls come only after
    // qorz_open_file returned more than 0, so the length is not zero.
    return fmemopen(zipptr, ziplen, "rb");
}

}  // namespace

std::string archive_path()
{
    return datastartpos != 0 ? exebin : std::string("data.qor");
}

namespace {

// ASCII letters compared without regard to case, as the zip library's own
// lookup does.
bool same_name(const char* a, const char* b, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k) {
        const unsigned char x = static_cast<unsigned char>(a[k]), y = static_cast<unsigned char>(b[k]);
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
    }
    return true;
}

// Positions the archive on the first member named `member`; false when none.
bool locate(const ZipCalls& zip, const char* member, uint64_t* size)
{
    const std::size_t want = std::strlen(member);
    char name[max_name_len + 2];
    // A name of 146 bytes or more is refused here. A shorter one fits the buffer whole, so once
    // the lengths agree, same_name reads only bytes that info filled in and needs no terminating
    // NUL.
    if (want >= sizeof name || !zip.first(zip.archive)) return false;
    do {
        uint64_t length = 0;
        if (!zip.info(zip.archive, name, sizeof name, &length, size)) return false;
        if (length == want && same_name(name, member, want)) return true;
    } while (zip.next(zip.archive));
    return false;
}

// Reads the open member of claimed size `size` into a buffer that grows in
// pieces as bytes arrive; null when it ends early or a count is out of
// range.
uint8_t* read_pieces(const ZipCalls& zip, std::size_t size)
{
    constexpr std::size_t first_piece = 1u << 16;
    uint8_t* buffer = nullptr;
    std::size_t room = 0, got = 0;
    while (got < size) {
        if (got == room) {
            // The room doubles from 65536 but stops at the claimed size: a member of 200000 bytes
            // gets 65536, 131072, then 200000. A false claim thus costs little memory when few
            // bytes arrive.
            const std::size_t grown = std::min(size, std::max(first_piece, 2 * room));
            auto* bigger = static_cast<uint8_t*>(std::realloc(buffer, grown));
            // On failure realloc leaves the old block alone, so buffer still owns it and the free
            // below releases it.
            if (!bigger) break;
            buffer = bigger;
            room = grown;
        }
        // Capped at 2^30 so that the count fits the int that read returns.
        const unsigned ask = static_cast<unsigned>(std::min<std::size_t>(room - got, 1u << 30));
        const int n = zip.read(zip.archive, buffer + got, ask);
        if (n <= 0 || static_cast<unsigned>(n) > ask) break;
        got += static_cast<std::size_t>(n);
    }
    if (got == size) return buffer;
    std::free(buffer);
    return nullptr;
}

}  // namespace

MemberStatus read_zip_member(const ZipCalls& zip, const char* member, uint64_t limit, uint8_t** out,
                             std::size_t* size)
{
    *out = nullptr;
    *size = 0;
    uint64_t claimed = 0;
    // An empty member is turned away here, since read_pieces would return null for size 0 and make
    // it look damaged.
    if (!locate(zip, member, &claimed) || claimed == 0) return MemberStatus::missing;
    if (claimed > limit || claimed > zip_member_limit) {
        *size = static_cast<std::size_t>(std::min<uint64_t>(claimed, SIZE_MAX));
        return MemberStatus::too_large;
    }
    if (!zip.open(zip.archive)) return MemberStatus::damaged;
    trace_line("FOUND IT!");
    uint8_t* bytes = read_pieces(zip, static_cast<std::size_t>(claimed));
    // A damaged member (bad checksum, short data) counts as not found.
    const bool closed = zip.close(zip.archive);
    trace_line("Read %d of %lu byte\n", bytes ? static_cast<int>(claimed) : 0, static_cast<unsigned long>(claimed));
    if (!bytes || !closed) {
        std::free(bytes);
        return MemberStatus::damaged;
    }
    *out = bytes;
    *size = static_cast<std::size_t>(claimed);
    return MemberStatus::found;
}

namespace {

// The archive is opened like every game file: without blocking, and only
// when it is a regular file.
voidpf open_archive_file(voidpf, const void* filename, int)
{
    // "data.qor" beside the game may be a symbolic link out of its folder.
    if (datastartpos == 0 && !game_path_inside(static_cast<const char*>(filename))) return nullptr;
    return open_regular_file(static_cast<const char*>(filename), "rb");
}

bool zip_first(void* z)
{
    return unzGoToFirstFile(z) == UNZ_OK;
}

bool zip_next(void* z)
{
    return unzGoToNextFile(z) == UNZ_OK;
}

bool zip_info(void* z, char* name, std::size_t room, uint64_t* name_length, uint64_t* size)
{
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(z, &info, name, static_cast<uLong>(room), nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    *name_length = info.size_filename;
    *size = info.uncompressed_size;
    return true;
}

bool zip_open(void* z)
{
    return unzOpenCurrentFile(z) == UNZ_OK;
}

int zip_read(void* z, uint8_t* buffer, unsigned count)
{
    return unzReadCurrentFile(z, buffer, count);
}

bool zip_close(void* z)
{
    // The library reports a checksum mismatch at close, once the whole member has been read, so
    // this result matters as much as the byte count.
    return unzCloseCurrentFile(z) == UNZ_OK;
}

}  // namespace

MemberStatus read_archive_member(const char* path, const char* member, uint64_t limit, uint8_t** out,
                                 std::size_t* size)
{
    *out = nullptr;
    *size = 0;
    zlib_filefunc64_def files;
    fill_fopen64_filefunc(&files);
    // Only the open call is replaced; the library's stdio calls for reading, seeking and closing
    // stay and work on the FILE that open_archive_file returns.
    files.zopen64_file = open_archive_file;
    unzFile zip = unzOpen2_64(path, &files);
    trace_line("loaded zip: %lx %s %lld\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(zip)),
                exebin.c_str(), static_cast<long long>(datastartpos));
    trace_line("Looking for %s\n", member);
    if (!zip) return MemberStatus::missing;
    const ZipCalls calls{zip, zip_first, zip_next, zip_info, zip_open, zip_read, zip_close};
    const MemberStatus status = read_zip_member(calls, member, limit, out, size);
    unzClose(zip);
    return status;
}

std::size_t qorz_open_file(const char* member, uint64_t limit, bool* too_large)
{
    trace_line("qorz open file: %s\n", member);
    uint8_t* bytes = nullptr;
    std::size_t n = 0;
    const MemberStatus status = read_archive_member(archive_path().c_str(), member, limit, &bytes, &n);
    // Set but never cleared here, so the caller must start it at false.
    if (status == MemberStatus::too_large && too_large) *too_large = true;
    if (status != MemberStatus::found) return 0;
    // The old member is released only after the new one was read whole, so a failed lookup leaves
    // zipptr and ziplen as they were.
    std::free(zipptr);
    zipptr = bytes;
    ziplen = n;
    return n;
}

std::FILE* memz_open_file(char* name, uint64_t limit, bool* too_large)
{
    if (!zipout) zipout = std::fopen("zipout.txt", "w");
    zip_log("unzip.c: %lld\n", 119);
    // Changes the caller's string, which must be writable. _splitpath below knows only the forward
    // slash.
    for (char* p = name; *p; ++p)
        if (*p == '\\') *p = '/';
    const NameParts parts = _splitpath(name);
    if (!parts.last.empty() && parts.last.size() <= max_name_len &&
        qorz_open_file(parts.last.c_str(), limit, too_large) > 0) {
        log_member();
        return stream_over_member();
    }
    // With the name gfx/hero.map the first lookup asks for hero.map and this one for map/hero.map.
    std::string second = parts.ext_bare();
    if (!second.empty()) second += '/';
    second += parts.last;
    if (!second.empty() && second.size() <= max_name_len && qorz_open_file(second.c_str(), limit, too_large) > 0) {
        log_member();
        log_member();
        return stream_over_member();
    }
    return nullptr;
}
