// The pack file: one zlib-compressed container of resource files made for
// one or more compiled programs, found at start-up in the current directory
// and consulted first by the resource loaders.
//
// Layout (little-endian):
//   offset   size     content
//   0        8        "dat" 0x1A 0x0D 0x0A, 0x00, one byte not checked
//   8        12       three 32-bit program keys: the programs allowed to use it
//   20       4        number of members n (signed)
//   24       28 * n   directory, one entry per member:
//                       0   16  name: last component in upper case, NUL-terminated;
//                                a first byte of 0 marks a withdrawn member
//                       16  4   file offset of the compressed data
//                       20  4   compressed length
//                       24  4   uncompressed length
//   ...               member data, each one zlib stream
//
// Program key: a fold of the first nine cells of the loaded program image
// (cell 0 without the compiler's flag bits 0x80, 0x200 and 0x400):
//   k = 0x1A2B3C4D; for each cell c in order: k = rotl32(k, 5) ^ c;
//   then k ^= k >> 16.
// The pack-file builder computes it from the compiled program file with
// `program_key_of_file`, so both sides share one definition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t pack_header_size = 24;
constexpr std::size_t pack_entry_size = 28;
constexpr std::size_t pack_name_size = 16;
constexpr uint8_t pack_magic[7] = {'d', 'a', 't', 0x1A, 0x0D, 0x0A, 0x00};
// Members longer than this (either length) count as out of memory.
constexpr uint32_t pack_member_limit = 1u << 30;

struct PackEntry {
    char name[pack_name_size];
    int32_t offset;
    int32_t compressed;
    int32_t length;
};

struct PackHeader {
    uint32_t keys[3];
    int32_t count;
};

extern std::string packfile;              // name of the pack file in use; empty = none
extern int32_t npackfiles;                // its number of members; 0 = none
extern std::vector<PackEntry> packdir;    // its directory
extern uint8_t* packptr;                  // bytes of the member read last (malloc'ed; the caller takes it over)

uint32_t program_key(const int32_t cells[9]);
// Key of a compiled program file's bytes: 0 on success, 1 when they are not
// a compiled program the run-time loads.
int program_key_of_file(const uint8_t* data, std::size_t size, uint32_t* key);

// Reads a pack file's header (the first 24 bytes). 0 when it is a pack file
// with at least one member; 1 otherwise.
int parse_pack_header(const uint8_t* data, std::size_t size, PackHeader* header);
// Reads `count` directory entries from `data` (the bytes from offset 24 of
// the file). 0 when all of them are there; 1 when the data ends first.
// Names are always NUL-terminated in the result.
int parse_pack_directory(const uint8_t* data, std::size_t size, int32_t count, std::vector<PackEntry>* dir);
// Decompresses one member whose compressed bytes are given; the result is
// malloc'ed into *out. The member's length on success, -2 when it does not
// decompress or its length is out of bounds.
int inflate_pack_member(const PackEntry& entry, const uint8_t* compressed, std::size_t size, uint8_t** out);

// Start-up search in the current directory (alphabetical order, "*.*"
// files) for the first pack file made for this program.
void busca_packfile();
// Member length with its bytes in packptr; -1 not there (or the pack file
// cannot be opened), -2 out of memory or corrupt.
int read_packfile(const char* name);
// Withdraws the member of that name, on disk and in memory.
void packfile_del(const char* name);
// Forgets the pack file (start-up, tests).
void packfile_reset();

// The member name a file name maps to: "\" as "/", last component, upper
// case. Empty when it does not fit a directory entry (15 characters).
std::string pack_member_name(const std::string& name);

// The pack-file builder's writer: one pack file for one to three program
// `keys` (unused slots 0) holding the files at `paths`, each under its
// member name. Empty on success, else a message.
std::string write_packfile(const std::string& out, const std::vector<uint32_t>& keys,
                           const std::vector<std::string>& paths);
