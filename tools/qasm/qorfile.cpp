/*
 * Converts compiled programs between their file form and a ProgramFile: prefix bytes, ten
 * little-endian 32-bit header words, a zlib stream with the data, and any trailing bytes. Writing
 * joins these parts in that order, while reading uses the kind byte at offset 2 to find the header
 * and the end of the zlib stream to find the trailer. Cell access works on the inflated data,
 * whose first cell has number 9. The remaining functions move whole files between disk and memory.
 */
#include "qorfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "vm/layout.h"

namespace qasm {

namespace {

constexpr size_t kMaxInflated = size_t{1} << 30;   // refuse absurd data sizes

void put_le32(std::vector<uint8_t>* out, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    // Shifting an unsigned copy fixes the byte order whatever the host: 0x12345678 is written as
    // 78 56 34 12.
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(u >> (8 * i)));
}

int32_t get_le32(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                uint32_t{p[3]} << 24);
}

// Inflates the stream starting at `in`; `used` receives the stream's length.
bool inflate_stream(const uint8_t* in, size_t size, std::vector<uint8_t>* out, size_t* used)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = static_cast<uInt>(size);
    out->clear();
    int rc = Z_OK;
    std::vector<uint8_t> chunk(1 << 16);
    while (rc == Z_OK) {
        zs.next_out = chunk.data();
        zs.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        out->insert(out->end(), chunk.data(), chunk.data() + (chunk.size() - zs.avail_out));
        // Borrows a zlib error code to end the loop and make the function return false. The check
        // follows each chunk, so the output passes the limit by at most 64 KiB.
        if (out->size() > kMaxInflated) rc = Z_MEM_ERROR;
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;   // truncated stream
    }
    *used = zs.total_in;
    inflateEnd(&zs);
    // Only a stream that reached its own end marker counts as complete; truncated, damaged or
    // oversized input gives false.
    return rc == Z_STREAM_END;
}

}  // namespace

int32_t ProgramFile::cell(int32_t c) const
{
    // Cell 9 starts at byte 0 and cell 10 at byte 4. The 64-bit arithmetic keeps extreme cell
    // numbers from overflowing.
    const int64_t at = (int64_t{c} - 9) * 4;
    if (c < 9 || at >= static_cast<int64_t>(data.size())) return 0;
    // A last cell that is only partly covered is filled with zero bytes: with 6 bytes of data,
    // cell 10 takes bytes 4 and 5 and two zeros.
    uint8_t b[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && at + i < static_cast<int64_t>(data.size()); ++i) b[i] = data[at + i];
    return get_le32(b);
}

int32_t ProgramFile::cell_end() const
{
    // One past the last cell, counting a partial one: 6 bytes of data give 9 + 2 = 11.
    return 9 + static_cast<int32_t>((data.size() + 3) / 4);
}

int32_t default_header_offset(uint8_t kind)
{
    // Every kind other than the long one gets the short offset, unknown kinds included.
    return kind == layout::kind_long ? layout::header_offset_long : layout::header_offset_short;
}

std::vector<uint8_t> compress_data(const std::vector<uint8_t>& data)
{
    // compressBound gives the worst case for the buffer, and compress2 then replaces size with the
    // real length. An empty result means failure, since even empty data compresses to a few bytes.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), kCompressionLevel) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

std::vector<uint8_t> write_program_file(const ProgramFile& file)
{
    // The header lands right after the prefix, so the prefix must be exactly as long as the header
    // offset for the file to be read back.
    std::vector<uint8_t> out = file.prefix;
    for (int32_t w : file.header) put_le32(&out, w);
    const auto stream = compress_data(file.data);
    out.insert(out.end(), stream.begin(), stream.end());
    out.insert(out.end(), file.trailer.begin(), file.trailer.end());
    return out;
}

bool read_program_file(const std::vector<uint8_t>& bytes, ProgramFile* file,
                       std::vector<uint8_t>* stream, std::string* error)
{
    if (bytes.size() < 3) {
        *error = "too short for a compiled program";
        return false;
    }
    const uint8_t kind = bytes[2];
    std::vector<int32_t> offsets;
    if (kind == layout::kind_long || kind == layout::kind_short)
        offsets = {default_header_offset(kind)};
    else
        offsets = {layout::header_offset_short, layout::header_offset_long};
    std::string why = "no header at the offset the kind byte gives";
    for (int32_t h : offsets) {
        // The ten header words take 40 bytes, so the zlib stream starts there.
        const size_t start = static_cast<size_t>(h) + 40;
        if (bytes.size() < start) continue;
        size_t used = 0;
        std::vector<uint8_t> data;
        if (!inflate_stream(bytes.data() + start, bytes.size() - start, &data, &used)) {
            why = "the data after the header is not a complete zlib stream";
            continue;
        }
        // The result is filled in only after the data has inflated, so a failed read leaves *file
        // as it was.
        file->prefix.assign(bytes.begin(), bytes.begin() + h);
        for (int i = 0; i < 10; ++i) file->header[i] = get_le32(bytes.data() + h + 4 * i);
        file->data = std::move(data);
        file->trailer.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start + used), bytes.end());
        if (stream) stream->assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(start + used));
        return true;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, " (kind byte 0x%02X)", kind);
    *error = why + buf;
    return false;
}

bool read_whole(const std::string& path, std::string* text, std::string* reason)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int err = 0;
    if (fd < 0) {
        err = errno;
    } else {
        struct stat st {};
        // Opening a directory read-only succeeds on Linux, so it is caught here to give a clear
        // reason.
        if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) err = EISDIR;
        text->clear();
        char chunk[1 << 16];
        while (err == 0) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            // A read interrupted by a signal has failed for no lasting reason and is simply
            // repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) err = errno;
            if (n <= 0) break;
            text->append(chunk, static_cast<size_t>(n));
        }
        ::close(fd);
    }
    if (err == 0) return true;
    if (reason) *reason = std::strerror(err);
    // Set again because close and strerror may have changed errno since the failure.
    errno = err;
    return false;
}

bool read_binary_file(const std::string& path, std::vector<uint8_t>* bytes, std::string* reason)
{
    std::string text;
    // On failure the caller's bytes stay untouched, as the content is first read into a separate
    // string.
    if (!read_whole(path, &text, reason)) return false;
    bytes->assign(text.begin(), text.end());
    return true;
}

bool write_binary_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // An existing file is emptied on opening, so its old content is lost even if the write then
    // fails.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace qasm
