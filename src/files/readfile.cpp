/*
 * Opens and reads regular files only, turning away directories, pipes and devices. Both the stream
 * opener and the range reader go through open_regular, which checks the descriptor it has already
 * opened, so the file checked is the file used.
 */
#include "files/readfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// open() flags of an fopen mode: the first letter, then "+" and "x" among
// the letters before any ",".
bool mode_flags(const char* mode, int* flags)
{
    int f;
    switch (mode[0]) {
    case 'r': f = O_RDONLY; break;
    // O_TRUNC is left out on purpose: open_regular_file empties the file itself once it is known
    // to be a regular one.
    case 'w': f = O_WRONLY | O_CREAT; break;
    case 'a': f = O_WRONLY | O_CREAT | O_APPEND; break;
    default: return false;
    }
    // Letters such as "b" are passed over, so "r+b" gives O_RDWR. "x" counts only for modes that
    // create the file.
    for (const char* m = mode + 1; *m && *m != ','; ++m) {
        if (*m == '+') f = (f & ~O_ACCMODE) | O_RDWR;
        if (*m == 'x' && (f & O_CREAT)) f |= O_EXCL;
    }
    *flags = f;
    return true;
}

// A descriptor of the regular file `path`, opened without blocking and then
// switched back to blocking reads and writes; -1 otherwise.
int open_regular(const char* path, int flags)
{
    // Without O_NONBLOCK, opening a pipe that has no writer would hang before the type check;
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = open(path, flags | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        // Anything that is not a regular file is reported as if it did not exist.
        errno = ENOENT;
        return -1;
    }
    const int status = fcntl(fd, F_GETFL);
    if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::FILE* open_regular_file(const char* path, const char* mode)
{
    int flags = 0;
    if (!path || !mode || !mode_flags(mode, &flags)) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = open_regular(path, flags);
    if (fd < 0) return nullptr;
    if (mode[0] == 'w' && ftruncate(fd, 0) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* f = fdopen(fd, mode);
    // A failed fdopen leaves the descriptor open, so it is closed here.
    if (!f) close(fd);
    return f;
}

int64_t regular_file_size(const std::string& path)
{
    const int fd = open_regular(path.c_str(), O_RDONLY);
    if (fd < 0) return -1;
    struct stat st;
    const int64_t size = fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
    close(fd);
    return size;
}

ReadResult read_file_range(const std::string& path, std::vector<uint8_t>* out, int64_t offset, int64_t count,
                           uint64_t limit)
{
    out->clear();
    const int fd = open_regular(path.c_str(), O_RDONLY);
    if (fd < 0) return ReadResult::not_found;
    struct stat st;
    // Tested after the open, so a missing file gives not_found even with a negative offset;
    // read_packfile relies on this.
    if (offset < 0 || fstat(fd, &st) != 0) {
        close(fd);
        return ReadResult::short_read;
    }
    // What the range asks for, as far as the file's present size says.
    const int64_t size = static_cast<int64_t>(st.st_size);
    const int64_t wanted = count >= 0 ? count : (size > offset ? size - offset : 0);
    if (static_cast<uint64_t>(wanted) > limit) {
        close(fd);
        return ReadResult::too_large;
    }
    const int64_t present = size > offset ? size - offset : 0;
    // Sized by what the file holds, not by the request: with 100 bytes, offset 80 and count 50,
    // the buffer gets 20 bytes and the result is short_read.
    out->resize(static_cast<std::size_t>(wanted < present ? wanted : present));
    std::size_t got = 0;
    while (got < out->size()) {
        const off_t at = static_cast<off_t>(offset) + static_cast<off_t>(got);
        const ssize_t n = pread(fd, out->data() + got, out->size() - got, at);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file shrank after fstat; the bytes read so far are kept and the result is
        // short_read.
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    out->resize(got);
    return static_cast<int64_t>(got) == wanted ? ReadResult::ok : ReadResult::short_read;
}
