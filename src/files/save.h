// Saving and loading memory blocks, encoding memory and files with a key,
// and compressing files in place.
//
// Encoded file:     "dj!" 0x1A 0x0D 0x0A 0xFF 0x00, then the scrambled bytes.
// Compressed file (little-endian):
//   offset  size  content
//   0       8     "zx!" 0x1A 0x0D 0x0A 0xFF 0x00
//   8       4     length of the uncompressed file
//   12      rest  one zlib stream
//
// A file is rewritten only through its temporary name: it is moved there,
// the new file is written under its own name, and the temporary file is
// deleted only once every byte is written and the file closed; on any
// failure the new file is deleted and the temporary file moved back, so the
// original is never lost. A temporary name that already exists is never
// overwritten: the file is refused (error 105) instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Numbers added to the generator's seed: to the cell count by `encode`, to
// the data length by `encode_file` and `decode_file`. Their defaults can be
// changed when the run-time is built (-DQORA_ENCODE_MEMORY_OFFSET=...,
// -DQORA_ENCODE_FILE_OFFSET=...); every run of one build uses the same ones.
extern int32_t encode_memory_offset;
extern int32_t encode_file_offset;

constexpr uint8_t encoded_header[8] = {'d', 'j', '!', 0x1A, 0x0D, 0x0A, 0xFF, 0x00};
constexpr uint8_t compressed_header[8] = {'z', 'x', '!', 0x1A, 0x0D, 0x0A, 0xFF, 0x00};
// Files larger than this, and compressed files claiming a larger
// uncompressed length, count as out of memory.
constexpr uint32_t expand_limit = 1u << 30;

// Creates the file that save and the file encoders write: ext/last when a
// directory named as the extension exists, else last in the current
// directory. `created` receives the path; null when neither opens.
std::FILE* open_save_file(const std::string& name, std::string* created = nullptr);

// Outcome of the in-memory steps.
constexpr int leave_alone = -1;   // the file is already in (or not in) the wanted form

// Scrambles (or unscrambles) a whole file's bytes: 0 with `data` changed
// (decoding drops the header), or leave_alone.
int code_data(std::vector<uint8_t>* data, const std::string& key, bool decode);
// Compressed form of a file's bytes in *out (header and length included): 0,
// leave_alone (already compressed, or not smaller), or 100.
int compress_data(const uint8_t* data, std::size_t size, std::vector<uint8_t>* out);
// Expanded bytes of a compressed file: 0, leave_alone (not compressed), or
// 100 (damaged, or too large).
int expand_data(const uint8_t* data, std::size_t size, std::vector<uint8_t>* out);

// Processes one file in place; 0, or the error number (100, 105, 127).
enum class FileJob { encode, decode, compress, expand };
int process_file(const std::string& path, FileJob job, const std::string& key);

// Built-ins 34, 35, 158..162.
void bi_save();
void bi_load();
void bi_encode();
void bi_encode_file();
void bi_decode_file();
void bi_compress_file();
void bi_uncompress_file();
