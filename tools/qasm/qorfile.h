// The compiled program file, as qasm writes and reads it:
//
//   offset   size      content
//   0        2         not interpreted by the run-time
//   2        1         kind byte: 0x6A (header at 0x25A) or 0x90 (header at 0x2ED0)
//   3        H - 3     not interpreted by the run-time
//   H        40        header words h0..h9, little-endian
//   H + 40   ...       zlib stream of the image from cell 9 (h9 bytes)
//   ...      ...       anything after the stream (not interpreted)
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qasm {

constexpr int kCompressionLevel = 9;   // fixed, so the output is deterministic

struct ProgramFile {
    std::vector<uint8_t> prefix;          // bytes 0..H-1; byte 2 is the kind byte
    std::array<int32_t, 10> header{};     // h0..h9
    std::vector<uint8_t> data;            // uncompressed image bytes from cell 9
    std::vector<uint8_t> trailer;         // bytes after the zlib stream

    uint8_t kind() const { return prefix.size() > 2 ? prefix[2] : 0; }
    // Cell c (c >= 9) of the image the data holds; 0 past the data.
    int32_t cell(int32_t c) const;
    // Number of image cells the data covers: 9 + ceil(data / 4).
    int32_t cell_end() const;
};

// Header offset used for a kind byte: 0x2ED0 for 0x90, 0x25A otherwise.
int32_t default_header_offset(uint8_t kind);

// zlib stream of `data` at the fixed level.
std::vector<uint8_t> compress_data(const std::vector<uint8_t>& data);

// The whole file.
std::vector<uint8_t> write_program_file(const ProgramFile& file);

// Parses a file. `stream` receives the zlib stream's bytes as found. For a
// kind byte other than 0x6A and 0x90 the header is looked for at 0x25A, then
// 0x2ED0. Returns false with a message on failure.
bool read_program_file(const std::vector<uint8_t>& bytes, ProgramFile* file,
                       std::vector<uint8_t>* stream, std::string* error);

// Reads a whole file. On failure (a missing file, a directory, a read
// error) returns false with the system's reason in `reason` and in errno.
bool read_whole(const std::string& path, std::string* text, std::string* reason = nullptr);
bool read_binary_file(const std::string& path, std::vector<uint8_t>* bytes, std::string* reason = nullptr);
bool write_binary_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace qasm
