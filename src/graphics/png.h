// The PNG writer of the deterministic capture: one 8-bit palettised picture
// per frame, all 256 colours in its palette.
#pragma once

#include <cstdint>
#include <string>

// Writes width x height pixels (one palette index a byte, rows top to
// bottom) with a palette of 768 6-bit components as an 8-bit palettised PNG
// file. Each component is multiplied by 4 (63 becomes 252), as the display
// and the PCX writer take it. Returns "" or why the file was not written.
std::string write_png(const char* name, const uint8_t* pixels, int32_t width, int32_t height,
                      const uint8_t* palette);
