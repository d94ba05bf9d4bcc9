// Image writers: the 8-bit PCX encoder (run-length, one plane, the game
// palette after the pixels).
#pragma once

#include <cstdint>
#include <cstdio>

// Writes width x height pixels as a PCX file to an open stream. Returns 0,
// or 1 (writing nothing) when its work buffer cannot be had.
int graba_PCX(const uint8_t* pixels, int32_t width, int32_t height, FILE* out);
// The run-length encoding of the pixels alone, into `buffer` (room for
// 2 x width x height bytes); returns the bytes written.
size_t encode_pcx_pixels(const uint8_t* pixels, int32_t width, int32_t height, uint8_t* buffer);
