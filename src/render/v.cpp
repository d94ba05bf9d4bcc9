/*
 * Holds the screen size, 320 x 200 until other code changes it.
 */
#include "render/v.h"

int32_t vga_an = 320;
int32_t vga_al = 200;
