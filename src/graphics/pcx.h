// Image writers: the 8-bit PCX encoder (run-length, one plane,
// the game palette after the pixels), the MAP writer, and the built-ins
// save_pcx and save_map. The screenshot of the video output writes through
// graba_PCX too.
#pragma once

#include <cstdint>
#include <cstdio>

// Writes width x height pixels as a PCX file to an open stream. Returns 0,
// or 1 (writing nothing) when its work buffer cannot be had.
int graba_PCX(const uint8_t* pixels, int32_t width, int32_t height, FILE* out);
// The run-length encoding of the pixels alone, into `buffer` (room for
// 2 x width x height bytes); returns the bytes written.
size_t encode_pcx_pixels(const uint8_t* pixels, int32_t width, int32_t height, uint8_t* buffer);
// Writes width x height pixels as a MAP file (no control points, the game
// palette, the fixed colour ranges). Returns 0.
int graba_MAP(const uint8_t* pixels, int32_t width, int32_t height, FILE* out);

// The largest width and height each format holds: MAP keeps them as
// unsigned 16-bit fields; PCX keeps the last column and row as signed 16-bit
// values (xmax, ymax), which is how the PCX reader takes them back.
constexpr int32_t kMapLargestSide = 65535;
constexpr int32_t kPcxLargestSide = 32768;

// Built-ins 140 and 151: (file, code, name) -> 1, or 0 on error.
void bi_save_pcx();
void bi_save_map();
