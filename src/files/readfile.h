// Opening the files a game names, and reading whole files or ranges of them.
//
// A game file is opened without waiting on it and only when it is a regular
// file: a FIFO, a device, a socket or a directory under the name counts as
// no file at all, so each built-in gives its own "not found" answer instead
// of blocking the run (a FIFO with no writer would block an ordinary open
// for ever) or reading a stream that never ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Opens `path` with an fopen mode ("r", "wb", "a+", ...). Null when the
// file cannot be opened or is not a regular file (errno ENOENT then). The
// writing modes create a missing file; "w" empties a file only once it is
// known to be regular.
std::FILE* open_regular_file(const char* path, const char* mode);

// Size in bytes of the regular file `path`, or -1.
int64_t regular_file_size(const std::string& path);

enum class ReadResult {
    ok,
    not_found,   // missing, or not a regular file
    too_large,   // more than the limit would be read
    short_read,  // the file ended (or failed) before the range did
};

// Reads `count` bytes from byte `offset` of the regular file `path` into
// *out (count < 0: everything from `offset` to the end). Nothing is
// allocated beyond `limit` bytes: a range, or a file, larger than that is
// refused as too_large before anything is read. On short_read *out holds
// the bytes that were read.
ReadResult read_file_range(const std::string& path, std::vector<uint8_t>* out, int64_t offset = 0,
                           int64_t count = -1, uint64_t limit = UINT64_MAX);
