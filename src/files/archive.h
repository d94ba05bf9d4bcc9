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

// Reads member `member` (compared without regard to letter case) of the zip
// archive in file `path` into *out (malloc'ed, the caller frees it). Returns
// the number of bytes read, or 0 when the archive does not open, the member
// is missing, empty, too large or damaged (a bad checksum included).
std::size_t read_archive_member(const char* path, const char* member, uint8_t** out);

// One member of the data archive into zipptr: the bytes read (0 = not found).
std::size_t qorz_open_file(const char* member);
// Looks a file name up in the data archive by its last component, then by
// ext/last: a read-only stream over the member's bytes, or null.
std::FILE* memz_open_file(char* name);

// Path of the data archive in use now.
std::string archive_path();
