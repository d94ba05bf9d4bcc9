// The outputs of a deterministic run: the frame hashes (--hash) and the
// captured pictures (--capture). Both take the frame as it is presented:
// the back buffer after composition, in the palette the screen shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct RunOptions;

// FNV-1a 64 of `n` bytes, continuing from `h` (start with kFnvBasis).
constexpr uint64_t kFnvBasis = 0xcbf29ce484222325ull;
uint64_t fnv1a_64(uint64_t h, const uint8_t* bytes, size_t n);

// The hash of a frame: FNV-1a 64 (offset basis 0xcbf29ce484222325, prime
// 0x100000001b3) over the width and the height (each 4 bytes,
// little-endian), the width x height pixels row by row and the 768 bytes of
// the shown palette (6-bit components, red, green, blue for colour 0, 1, ...).
uint64_t frame_hash(const uint8_t* pixels, int32_t width, int32_t height, const uint8_t* palette);

// Opens the hash file and makes the capture folder, before anything runs.
// Returns "" or the reason, which names the file.
std::string open_capture(const RunOptions& options);

// Is anything captured?
bool capture_active();

// Hands frame number `frame` to the hash file and, when it is kept, writes
// its picture. A picture or a line that cannot be written ends the run with
// status 1 after a line on standard error.
void capture_frame(int64_t frame, const uint8_t* pixels, int32_t width, int32_t height, const uint8_t* palette);

// Closes the hash file (written through at exit) and forgets the settings.
void capture_reset();
