// Video output: the screen size and buffers the game draws into.
#pragma once

#include <cstdint>

extern int32_t vga_an;   // screen width in pixels
extern int32_t vga_al;   // screen height in pixels
