// The start-up picture: a 320 x 200 BMP file image, 32 bits per pixel, held
// in the program's constant data (drawn by src/render/splash/make_splash.py).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kSplashBmpSize = 256138;
extern const uint8_t splash_bmp[kSplashBmpSize];
