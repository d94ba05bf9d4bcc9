// The data archive: a zip archive appended to the run-time's executable (a
// bundled game) or, otherwise, "data.qor" in the current directory. It is
// the last place `qor_open_file` looks. The archive is opened for each
// lookup and closed after it; only the last member's bytes are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern std::string exebin;    // path of the run-time's own file when it carries a data archive
extern int64_t datastartpos;  // file offset of the appended data archive, 0 = none (set by the loader)

extern uint8_t* zipptr;       // bytes of the member read last
extern std::size_t ziplen;    // their number

// Members whose uncompressed size is above this are not read.
constexpr uint64_t zip_member_limit = 1u << 30;

// The calls the member reader makes on an open archive. The zip library
// answers them in the run-time; the fuzz target answers them with made-up
// lists, names, sizes and counts, since everything they return is taken
// with suspicion here.
struct ZipCalls {
    void* archive;
    bool (*first)(void* archive);   // to the first member; false when there is none
    bool (*next)(void* archive);    // to the next member; false at the end
    // The current member: up to `room` bytes of its name (not necessarily
    // NUL-terminated), the full length of the name and its claimed
    // uncompressed size.
    bool (*info)(void* archive, char* name, std::size_t room, uint64_t* name_length, uint64_t* size);
    bool (*open)(void* archive);    // opens the current member for reading
    // Reads at most `count` bytes: their number, 0 at the end, below 0 on
    // damage.
    int (*read)(void* archive, uint8_t* buffer, unsigned count);
    bool (*close)(void* archive);   // closes the member: false when its data was damaged
};

enum class MemberStatus {
    found,       // *out holds the member's bytes
    missing,     // no member of that name, or an empty one
    too_large,   // its claimed size is above the limit (given in *size); nothing was inflated
    damaged,     // it could not be read whole, or it failed its checksum
};

// Finds member `member` (ASCII letters compared without regard to case; the
// first match in the archive's order) and reads it into *out (malloc'ed, the
// caller frees it), *size bytes. The bytes are inflated in pieces into a
// buffer that grows as they arrive, never past the claimed size nor `limit`.
MemberStatus read_zip_member(const ZipCalls& zip, const char* member, uint64_t limit, uint8_t** out,
                             std::size_t* size);

// The same from the zip archive in file `path` through the zip library. A
// file that is not a regular file does not open.
MemberStatus read_archive_member(const char* path, const char* member, uint64_t limit, uint8_t** out,
                                 std::size_t* size);

// One member of the data archive into zipptr: the bytes read (0 = not found
// or too large; *too_large is set then when the member is larger than
// `limit`).
std::size_t qorz_open_file(const char* member, uint64_t limit = zip_member_limit, bool* too_large = nullptr);
// Looks a file name up in the data archive by its last component, then by
// ext/last: a read-only stream over the member's bytes, or null. A member
// claiming more than `limit` bytes is not read: *too_large is set instead.
std::FILE* memz_open_file(char* name, uint64_t limit = zip_member_limit, bool* too_large = nullptr);

// Path of the data archive in use now.
std::string archive_path();
