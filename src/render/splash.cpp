/*
 * Defines a constant byte array filled from an included initializer list.
 */
#include "render/splash.h"

const uint8_t splash_bmp[kSplashBmpSize] = {
#include "render/splash_bmp.inc"
};
