/*
 * Finds, reads, edits and writes pack files. At start-up busca_packfile computes the key of the
 * program in mem and keeps the name and directory of the matching pack file in globals;
 * read_packfile and packfile_del then work from that in-memory directory and open the file again
 * for each call. So the program must be in mem before the search, and the search must come before
 * member reads. write_packfile is the builder's side and leaves those globals alone.
 */
#include "files/packfile.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "files/inflate.h"
#include "files/dos_names.h"
#include "files/readfile.h"
#include "vm/layout.h"
#include "vm/memory.h"

std::string packfile;
int32_t npackfiles = 0;
std::vector<PackEntry> packdir;
uint8_t* packptr = nullptr;

namespace {

// A directory larger than this is taken for a damaged file.
constexpr std::size_t max_directory_bytes = std::size_t{1} << 24;

uint32_t get32(const uint8_t* p)
{
    // The top byte is widened to unsigned before the shift, because a value of 128 or more shifted
    // by 24 would not fit a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The reverse of parse_pack_directory: entries keep their order and their 28 bytes, so the result
// can overwrite a directory in place.
std::vector<uint8_t> directory_bytes(const std::vector<PackEntry>& dir)
{
    std::vector<uint8_t> out(dir.size() * pack_entry_size);
    for (std::size_t i = 0; i < dir.size(); ++i) {
        uint8_t* p = out.data() + i * pack_entry_size;
        std::memcpy(p, dir[i].name, pack_name_size);
        put32(p + 16, static_cast<uint32_t>(dir[i].offset));
        put32(p + 20, static_cast<uint32_t>(dir[i].compressed));
        put32(p + 24, static_cast<uint32_t>(dir[i].length));
    }
    return out;
}

int find_member(const std::string& member)
{
    // An empty name must never match, because withdrawn entries have an empty name and would
    // otherwise be found.
    if (packfile.empty() || member.empty()) return -1;
    for (std::size_t i = 0; i < packdir.size(); ++i)
        if (member == packdir[i].name) return static_cast<int>(i);
    return -1;
}


// A pack file for `key`? Then its directory, and whether it was whole.
bool try_candidate(const std::string& name, uint32_t key, std::vector<PackEntry>* dir, bool* complete)
{
    std::vector<uint8_t> head;
    PackHeader header;
    if (read_file_range(name, &head, 0, pack_header_size) != ReadResult::ok) return false;
    if (parse_pack_header(head.data(), head.size(), &header) != 0) return false;
    if (header.keys[0] != key && header.keys[1] != key && header.keys[2] != key) return false;
    std::vector<uint8_t> bytes;
    // Caps what a damaged count can make us read: 1,000,000 entries would need 28,000,000 bytes,
    // but only 16,777,216 are asked for, and the directory then counts as incomplete.
    const std::size_t want = std::min(static_cast<std::size_t>(header.count) * pack_entry_size, max_directory_bytes);
    // The read result can be ignored, since parse_pack_directory notices when fewer bytes arrived
    // than the count needs.
    read_file_range(name, &bytes, pack_header_size, static_cast<int64_t>(want));
    *complete = parse_pack_directory(bytes.data(), bytes.size(), header.count, dir) == 0;
    return true;
}

}  // namespace

// Rotating before each XOR makes the order of the cells matter. From 0x1A2B3C4D the first rotation
// gives 0x456789A3, so a first cell of 1 leaves 0x456789A2.
uint32_t program_key(const int32_t cells[9])
{
    uint32_t k = 0x1A2B3C4Du;
    for (int i = 0; i < 9; ++i) k = ((k << 5) | (k >> 27)) ^ static_cast<uint32_t>(cells[i]);
    return k ^ (k >> 16);
}

int program_key_of_file(const uint8_t* data, std::size_t size, uint32_t* key)
{
    if (size < 3) return 1;
    std::size_t h;
    if (data[2] == layout::kind_long) h = layout::header_offset_long;
    else if (data[2] == layout::kind_short) h = layout::header_offset_short;
    else return 1;
    if (size < h + 40) return 1;
    int32_t cells[9];
    for (int i = 0; i < 9; ++i) cells[i] = static_cast<int32_t>(get32(data + h + 4 * i));
    // busca_packfile folds mem as it stands, so the two keys agree only when these bits are clear
    // in its cell 0 as well.
    cells[0] = static_cast<int32_t>(static_cast<uint32_t>(cells[0]) & ~0x680u);
    *key = program_key(cells);
    return 0;
}

int parse_pack_header(const uint8_t* data, std::size_t size, PackHeader* header)
{
    if (size < pack_header_size || std::memcmp(data, pack_magic, sizeof pack_magic) != 0) return 1;
    for (int i = 0; i < 3; ++i) header->keys[i] = get32(data + 8 + 4 * i);
    header->count = static_cast<int32_t>(get32(data + 20));
    // The count is signed, so a stored value with the top bit set is negative and is refused just
    // like zero.
    return header->count > 0 ? 0 : 1;
}

int parse_pack_directory(const uint8_t* data, std::size_t size, int32_t count, std::vector<PackEntry>* dir)
{
    dir->clear();
    // Dividing the size avoids multiplying an unchecked count. With 100 bytes, 100 / 28 is 3, so a
    // count of 3 passes and 4 fails.
    if (count < 0 || size / pack_entry_size < static_cast<std::size_t>(count)) return 1;
    dir->resize(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* p = data + static_cast<std::size_t>(i) * pack_entry_size;
        PackEntry& e = (*dir)[static_cast<std::size_t>(i)];
        std::memcpy(e.name, p, pack_name_size);
        e.name[pack_name_size - 1] = 0;   // an unterminated name ends at the entry's end
        e.offset = static_cast<int32_t>(get32(p + 16));
        e.compressed = static_cast<int32_t>(get32(p + 20));
        e.length = static_cast<int32_t>(get32(p + 24));
    }
    return 0;
}

int inflate_pack_member(const PackEntry& entry, const uint8_t* compressed, std::size_t size, uint8_t** out)
{
    *out = nullptr;
    // The sign is tested first, because the cast would turn a negative length into a large
    // positive one.
    if (entry.length < 0 || static_cast<uint32_t>(entry.length) > pack_member_limit) return -2;
    // The stored length is only a claim: the bytes are inflated into a
    // buffer that grows with them, and must come to exactly that length.
    std::vector<uint8_t> bytes;
    if (!inflate_bounded(compressed, size, static_cast<std::size_t>(entry.length), &bytes) ||
        bytes.size() != static_cast<std::size_t>(entry.length))
        return -2;
    // One byte more than the member, so an empty member still has a buffer.
    auto* buffer = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
    if (!buffer) return -2;
    if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    *out = buffer;
    return entry.length;
}

std::string pack_member_name(const std::string& raw)
{
    std::string name = raw;
    for (char& c : name)
        if (c == '\\') c = '/';
    std::string member = upper(_splitpath(name).last);
    // The entry needs room for the NUL, so 15 characters fit and 16 do not. The empty result makes
    // find_member report the member as absent and write_packfile refuse the file.
    if (member.size() >= pack_name_size) return std::string();
    return member;
}

void busca_packfile()
{
    packfile_reset();
    const uint32_t key = program_key(mem);
    for (const FindEntry& f : dos_list("*.*", find_files)) {
        std::vector<PackEntry> dir;
        bool complete = false;
        if (!try_candidate(f.name, key, &dir, &complete)) continue;
        // The first pack file with a matching key decides: if its directory is cut short, the
        // search ends with no pack file instead of going on to later names.
        if (!complete) return;
        packfile = f.name;
        packdir = std::move(dir);
        npackfiles = static_cast<int32_t>(packdir.size());
        return;
    }
}

int read_packfile(const char* name)
{
    const int i = find_member(pack_member_name(name));
    if (i < 0) return -1;
    const PackEntry& entry = packdir[static_cast<std::size_t>(i)];
    // A negative length has to be stopped here, because read_file_range takes a negative count to
    // mean "up to the end of the file".
    if (entry.compressed < 0 || static_cast<uint32_t>(entry.compressed) > pack_member_limit) return -2;
    std::vector<uint8_t> compressed;
    const ReadResult read = read_file_range(packfile, &compressed, entry.offset, entry.compressed);
    // A short read is not rejected here; the cut-off stream then fails to inflate and gives -2.
    // The offset is tested after the read so that a pack file that cannot be opened still gives
    // -1.
    if (read == ReadResult::not_found) return -1;
    if (entry.offset < 0) return -2;
    uint8_t* out = nullptr;
    const int r = inflate_pack_member(entry, compressed.data(), compressed.size(), &out);
    // Set only on success; after a negative result packptr still holds its previous value, so test
    // the result before using it.
    if (r >= 0) packptr = out;
    return r;
}

void packfile_del(const char* name)
{
    const int i = find_member(pack_member_name(name));
    if (i < 0) return;
    // Opened before the entry is changed, so if the file cannot be opened for writing the member
    // stays available in memory too. "r+b" keeps the existing contents.
    File f(open_regular_file(packfile.c_str(), "r+b"));
    if (!f) return;
    // Only the name is blanked. The entry stays in place, so the directory keeps its size, the
    // other members' offsets stay valid and npackfiles still counts it.
    packdir[static_cast<std::size_t>(i)].name[0] = 0;
    const std::vector<uint8_t> bytes = directory_bytes(packdir);
    if (std::fseek(f.get(), static_cast<long>(pack_header_size), SEEK_SET) == 0)
        write_bytes(f.get(), bytes.data(), bytes.size());
}

// packptr is left alone, since its buffer belongs to whoever read the member.
void packfile_reset()
{
    packfile.clear();
    npackfiles = 0;
    packdir.clear();
}

// Everything is read and compressed in memory before the output is created, so a bad input file
// leaves an existing pack file untouched.
std::string write_packfile(const std::string& out, const std::vector<uint32_t>& keys,
                           const std::vector<std::string>& paths)
{
    if (keys.empty() || keys.size() > 3) return "one to three programs are needed";
    if (paths.empty()) return "no files to pack";
    std::vector<PackEntry> dir(paths.size());
    std::vector<std::vector<uint8_t>> data(paths.size());
    // Member data starts right behind the directory: with two files that is 24 + 2 * 28 = 80, and
    // if the first compresses to 100 bytes the second starts at 180.
    uint64_t offset = pack_header_size + paths.size() * pack_entry_size;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string member = pack_member_name(paths[i]);
        if (member.empty()) return paths[i] + ": the name is longer than 15 characters";
        // Names are compared after mapping, so "a/x.fpg" and "b/X.FPG" clash; find_member would
        // only ever reach the first of them.
        for (std::size_t j = 0; j < i; ++j)
            if (member == dir[j].name) return paths[i] + ": a member named " + member + " is already packed";
        std::vector<uint8_t> plain;
        if (read_file_range(paths[i], &plain) != ReadResult::ok) return paths[i] + ": cannot be read";
        if (plain.size() > pack_member_limit) return paths[i] + ": too large";
        // compressBound gives the worst-case size; compress then lowers clen to the real one, and
        // the buffer is cut to match.
        uLongf clen = compressBound(static_cast<uLong>(plain.size()));
        data[i].resize(clen);
        if (compress(data[i].data(), &clen, plain.data(), static_cast<uLong>(plain.size())) != Z_OK)
            return paths[i] + ": cannot be compressed";
        data[i].resize(clen);
        std::memset(dir[i].name, 0, pack_name_size);
        std::memcpy(dir[i].name, member.data(), member.size());
        dir[i].offset = static_cast<int32_t>(offset);
        dir[i].compressed = static_cast<int32_t>(clen);
        dir[i].length = static_cast<int32_t>(plain.size());
        offset += clen;
        // Checked after each addition, so the offset stored for the next member fits its signed
        // 32-bit field.
        if (offset > INT32_MAX) return "the pack file would exceed 2 GiB";
    }
    uint8_t head[pack_header_size] = {};
    std::memcpy(head, pack_magic, sizeof pack_magic);
    for (std::size_t i = 0; i < keys.size() && i < 3; ++i) put32(head + 8 + 4 * i, keys[i]);
    put32(head + 20, static_cast<uint32_t>(paths.size()));
    File f(std::fopen(out.c_str(), "wb"));
    if (!f) return out + ": cannot be created";
    const std::vector<uint8_t> dbytes = directory_bytes(dir);
    bool ok = std::fwrite(head, 1, sizeof head, f.get()) == sizeof head &&
              write_bytes(f.get(), dbytes.data(), dbytes.size());
    for (const auto& d : data) ok = ok && write_bytes(f.get(), d.data(), d.size());
    // release() keeps the deleter from closing the file a second time. fclose stands first so that
    // it runs even after a failed write, and its result catches errors that appear only when
    // buffered data is flushed.
    ok = std::fclose(f.release()) == 0 && ok;
    if (!ok) return out + ": write error";
    return std::string();
}
