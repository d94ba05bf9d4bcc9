/*
 * Moves data between files and the program's memory, and rewrites files in place in scrambled or
 * compressed form. The four file built-ins share file_job, which lists the matching names and
 * gives each to process_file. That reads the whole file, transforms it as a byte vector, and lets
 * replace_file swap it on disk, so a refused transform leaves the file as it was. Scrambling draws
 * on one shared generator, which init_rnd_coder must seed right before the rndb calls.
 */
#include "files/save.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "files/blocks.h"
#include "files/fileio.h"
#include "files/inflate.h"
#include "files/confine.h"
#include "files/lookup.h"
#include "files/dos_names.h"
#include "files/packfile.h"
#include "files/readfile.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/memory.h"
#include "vm/error_texts.h"
#include "vm/trace.h"

#ifndef QORA_ENCODE_MEMORY_OFFSET
#define QORA_ENCODE_MEMORY_OFFSET 0x51A7E
#endif
#ifndef QORA_ENCODE_FILE_OFFSET
#define QORA_ENCODE_FILE_OFFSET 0x3D9C1
#endif

int32_t encode_memory_offset = QORA_ENCODE_MEMORY_OFFSET;
int32_t encode_file_offset = QORA_ENCODE_FILE_OFFSET;

namespace {

// The size is tested first, so data shorter than a header is never compared past its end.
bool has_header(const uint8_t* data, std::size_t size, const uint8_t (&header)[8])
{
    return size >= 8 && std::memcmp(data, header, 8) == 0;
}

// Shifting out the low byte first makes the stored order little-endian on any host: 0x01020304
// becomes 04 03 02 01.
void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The whole file, or an error number (105 not opened or not a regular file,
// 100 too large, 127 short read).
int read_whole(const std::string& path, std::vector<uint8_t>* out)
{
    switch (read_file_range(path, out, 0, -1, expand_limit)) {
    case ReadResult::ok: return 0;
    case ReadResult::not_found: return 105;
    case ReadResult::too_large: return 100;
    case ReadResult::short_read: break;
    }
    return 127;
}

bool exists(const std::string& path)
{
    // lstat does not follow links, so even a dangling symbolic link counts as an existing name.
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Writes the new contents through the temporary name (see the header).
int replace_file(const std::string& path, const std::string& temp_suffix, const std::vector<uint8_t>& head,
                 const std::vector<uint8_t>& data)
{
    const NameParts p = _splitpath(path);
    const std::string temp = p.dir + p.base + temp_suffix;
    // rename may silently replace an existing target, hence the test before it. If either part
    // fails, the original is still under its own name.
    if (exists(temp) || std::rename(path.c_str(), temp.c_str()) != 0) return 105;
    std::string created;
    // The file may be opened as ext/last instead of `path`; `created` keeps the spelling used, so
    // that a failure deletes the right file.
    std::FILE* f = open_save_file(path, &created);
    if (!f) {
        std::rename(temp.c_str(), path.c_str());
        return 105;
    }
    bool ok = write_bytes(f, head.data(), head.size());
    ok = ok && write_bytes(f, data.data(), data.size());
    // The call stands left of && so that it runs even after a failed write. Buffered data may fail
    // only at the flush or the close, and the close must happen in every case.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::remove(created.c_str());
        std::rename(temp.c_str(), path.c_str());
        return 105;
    }
    std::remove(temp.c_str());
    return 0;
}

std::string key_string(int32_t s)
{
    std::string key;
    game_string(s, &key, 1u << 20);
    return key;
}

// The file built-ins: every listed file is processed and reports its own
// error; the result is 0 when one of them failed.
void file_job(int n, FileJob job)
{
    // n is both the parameter count and the sign of a key: with 2 the key follows the name, with 1
    // there is none.
    const int32_t* a = builtin_params(n);
    const std::string key = n == 2 ? key_string(a[1]) : std::string();
    std::string name;
    int32_t result = 1;
    if (game_string(a[0], &name, max_pattern_len)) {
        const std::string prefix = _splitpath(name).dir;
        // A pattern without matches runs no job and leaves the result at 1.
        for (const FindEntry& f : dos_list(name, find_files)) {
            const int err = process_file(prefix + f.name, job, key);
            if (err != 0) {
                e(err);
                result = 0;
            }
        }
    }
    builtin_result(n, result);
}

}  // namespace

std::FILE* open_save_file(const std::string& raw, std::string* created)
{
    packfile_del(raw.c_str());
    std::string name = raw;
    for (char& c : name)
        if (c == '\\') c = '/';
    trace_line("Looking for save file: %s\n", name.c_str());
    const NameParts p = _splitpath(name);
    const std::string e = p.ext_bare();
    // For pics\hero.map the tries are map/hero.map, then hero.map; the directory given in the name
    // is not used.
    const std::string first = e.empty() ? p.last : e + '/' + p.last;
    const std::string tries[] = {first, p.last == first ? std::string() : p.last};   // each spelling once
    for (const std::string& t : tries) {
        // The path check must precede the open, because mode "wb" creates or empties the file at
        // once. An empty entry marks a spelling already tried.
        if (t.empty() || t.size() > max_name_len || !game_path_ok(t)) continue;
        if (std::FILE* f = open_regular_file(t.c_str(), "wb")) {
            if (created) *created = t;
            return f;
        }
    }
    return nullptr;
}

// XOR with the same byte sequence undoes itself, so one loop serves both directions as long as the
// seed and key agree.
int code_data(std::vector<uint8_t>* data, const std::string& key, bool decode)
{
    const bool encoded = has_header(data->data(), data->size(), encoded_header);
    if (encoded != decode) return leave_alone;
    // The header goes before the length is taken: 100 bytes encode to a 108-byte file, and
    // decoding seeds with 100 again. Unsigned addition lets the seed wrap without overflow.
    if (decode) data->erase(data->begin(), data->begin() + 8);
    const uint32_t n = static_cast<uint32_t>(data->size()) + static_cast<uint32_t>(encode_file_offset);
    init_rnd_coder(static_cast<int32_t>(n), key.c_str());
    for (uint8_t& b : *data) b ^= rndb();
    return 0;
}

// The result is kept only when header, length and stream together are smaller than the input: 1000
// bytes need a stream below 988.
int compress_data(const uint8_t* data, std::size_t size, std::vector<uint8_t>* out)
{
    if (has_header(data, size, compressed_header)) return leave_alone;
    // zlib can enlarge data it cannot compress, so the buffer has spare room: 1000 bytes get 1266.
    // compress then replaces clen with the length really used.
    uLongf clen = static_cast<uLongf>(size + size / 100 + 256);
    out->resize(12 + clen);
    if (compress(out->data() + 12, &clen, data, static_cast<uLong>(size)) != Z_OK) return 100;
    // Files shorter than 12 bytes always count as smaller (unsigned limit).
    if (static_cast<uint32_t>(clen) >= static_cast<uint32_t>(size) - 12u) return leave_alone;
    out->resize(12 + clen);
    std::memcpy(out->data(), compressed_header, 8);
    put32(out->data() + 8, static_cast<uint32_t>(size));
    return 0;
}

int expand_data(const uint8_t* data, std::size_t size, std::vector<uint8_t>* out)
{
    if (!has_header(data, size, compressed_header)) return leave_alone;
    // With 8 to 11 bytes the length field is incomplete, and size - 12 below would wrap to a huge
    // number.
    if (size < 12) return 100;
    // Only the top byte needs the cast: as an int, a value of 128 or more shifted by 24 would
    // reach the sign bit.
    const uint32_t length = data[8] | (data[9] << 8) | (data[10] << 16) | (static_cast<uint32_t>(data[11]) << 24);
    if (length > expand_limit) return 100;
    return inflate_bounded(data + 12, size - 12, length, out) ? 0 : 100;
}

int process_file(const std::string& path, FileJob job, const std::string& key)
{
    std::vector<uint8_t> data;
    // A listed name may be a symbolic link that points out of the game's folder.
    if (!game_path_ok(path)) return 105;
    if (const int err = read_whole(path, &data)) return err;
    std::vector<uint8_t> head, body;
    int r = 0;
    switch (job) {
    case FileJob::encode:
    case FileJob::decode:
        if (code_data(&data, key, job == FileJob::decode) == leave_alone) return 0;
        // Decoding leaves `head` empty, so the plain bytes are written alone. compress_data puts
        // its header into `body` itself.
        if (job == FileJob::encode) head.assign(encoded_header, encoded_header + 8);
        return replace_file(path, "dj!", head, data);
    case FileJob::compress: r = compress_data(data.data(), data.size(), &body); break;
    case FileJob::expand: r = expand_data(data.data(), data.size(), &body); break;
    }
    // leave_alone is tested before the errors, since -1 would otherwise be returned as an error
    // number.
    if (r == leave_alone) return 0;
    if (r != 0) return r;
    return replace_file(path, "ZX!", head, body);
}

// save(name, a, n): n units from cell a into the file; the name, or 0.
void bi_save()
{
    const int32_t* a = builtin_params(3);
    const int32_t name_value = a[0], at = a[1], n = a[2];
    const int32_t u = unit_bytes();
    // The product is formed in 64 bits, so a large count cannot overflow before the range check.
    const int64_t bytes = static_cast<int64_t>(n) * u;
    // Below cell 9, past imem_max, a negative count, or (with units of more
    // than 4 bytes) past the image's end: refused.
    if (at < 9 || static_cast<int64_t>(at) + n > imem_max || n < 0 ||
        !byte_range_ok(4 * static_cast<int64_t>(at), bytes)) {
        e(122);
        return builtin_result(3, 0);
    }
    std::string name;
    game_slashes(name_value);
    std::FILE* f = game_string(name_value, &name, max_name_len) ? open_save_file(name) : nullptr;
    if (!f) return builtin_result(3, 0);
    if (n > 0)
        std::fwrite(memb + 4 * static_cast<int64_t>(at), static_cast<std::size_t>(u), static_cast<std::size_t>(n), f);
    std::fclose(f);
    builtin_result(3, name_value);
}

// load(name, a): the whole file into memory from cell a; the name, or 0.
void bi_load()
{
    const int32_t* a = builtin_params(2);
    const int32_t name_value = a[0], at = a[1];
    const int32_t u = unit_bytes();
    if (!mem_cell_ok(at)) {
        e(125);
        return builtin_result(2, 0);
    }
    std::string name;
    // A name that does not fit is never opened and ends as not found.
    const bool fits = game_string(name_value, &name, max_name_len);
    trace_line("loading data from: %s\n", name.c_str());
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back(0);
    // An archive member that cannot fit from cell a is not inflated at all.
    bool too_large = false;
    std::FILE* f = fits ? qor_open_file(buffer.data(), static_cast<uint64_t>(mem_range_room(at)), &too_large) : nullptr;
    game_slashes(name_value);
    if (too_large) {
        e(125);
        return builtin_result(2, 0);
    }
    if (!f) {
        report_not_found(name, Searched::folder_and_archive);
        trace_line("not found");
        return builtin_result(2, 0);
    }
    std::fseek(f, 0, SEEK_END);
    const int64_t s = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (s < 0 || !mem_range_ok(at, s)) {
        std::fclose(f);
        e(125);
        return builtin_result(2, 0);
    }
    // The size is cut to whole cells before it is divided into units: 10 bytes give 8 one-byte
    // units or 4 two-byte units.
    const std::size_t units = static_cast<std::size_t>(s / 4 * 4 / u);
    if (std::fread(memb + 4 * static_cast<int64_t>(at), static_cast<std::size_t>(u), units, f) < units) e(127);
    std::fclose(f);
    builtin_result(2, name_value);
}

// encode(a, n, key): scrambles n cells from a; 1, or 0 on error.
void bi_encode()
{
    const int32_t* a = builtin_params(3);
    const int32_t at = a[0], n = a[1];
    // The cell just after the block must be valid too. A negative count that passes the checks
    // changes nothing and still gives 1.
    const int64_t end = static_cast<int64_t>(at) + n;
    if (!mem_cell_ok(at) || !mem_cell_ok(end) || (n > 0 && !mem_range_ok(at, 4 * static_cast<int64_t>(n)))) {
        e(182);
        return builtin_result(3, 0);
    }
    const std::string key = key_string(a[2]);
    init_rnd_coder(static_cast<int32_t>(static_cast<uint32_t>(n) + static_cast<uint32_t>(encode_memory_offset)),
                   key.c_str());
    uint8_t* p = memb + 4 * static_cast<int64_t>(at);
    // Calling this again with the same count and key restores the cells.
    for (int64_t i = 0; i < 4 * static_cast<int64_t>(n); ++i) p[i] ^= rndb();
    builtin_result(3, 1);
}

void bi_encode_file()
{
    file_job(2, FileJob::encode);
}

void bi_decode_file()
{
    file_job(2, FileJob::decode);
}

void bi_compress_file()
{
    file_job(1, FileJob::compress);
}

void bi_uncompress_file()
{
    file_job(1, FileJob::expand);
}
