/*
 * Compiles the picture's bytes, included as an initializer list, into the program's constant data.
 */
#include "video/splash.h"

// The declared size fixes the array: more bytes in the include fail to compile, while fewer would
// leave zeros at the end.
const uint8_t splash_bmp[kSplashBmpSize] = {
#include "video/splash_bmp.inc"
};
