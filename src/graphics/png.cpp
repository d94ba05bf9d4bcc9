/*
 * Turns a frame of palette indices into a PNG file through libpng and reports failure as text.
 * write_png widens the palette, opens the file and hands both to encode, which drives libpng in
 * its required order: header, palette, rows, end. A libpng error goes through on_error, which
 * fills the caller's Failure and jumps back into encode, so write_png can return the message.
 */
#include "graphics/png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

struct Failure {
    char text[200];
};

// Keeps at most 199 characters of the message, then jumps, because libpng does not allow an error
// handler to return.
void on_error(png_structp png, png_const_charp message)
{
    auto* f = static_cast<Failure*>(png_get_error_ptr(png));
    std::snprintf(f->text, sizeof f->text, "%s", message);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp back here: nothing with a destructor is
// created in this function, so the jump leaves nothing behind.
bool encode(FILE* out, const uint8_t* pixels, int32_t width, int32_t height, const png_color* colours,
            Failure* failure)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, on_error, on_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // The jump target must be set before the calls below, since any of them may end in on_error.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, out);
    // Fast compression: a capture writes a picture every frame.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y)
        png_write_row(png, pixels + static_cast<size_t>(y) * static_cast<size_t>(width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string write_png(const char* name, const uint8_t* pixels, int32_t width, int32_t height,
                      const uint8_t* palette)
{
    if (width <= 0 || height <= 0) return "the screen has no pixels";
    png_color colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {static_cast<png_byte>(palette[3 * i] * 4), static_cast<png_byte>(palette[3 * i + 1] * 4),
                      static_cast<png_byte>(palette[3 * i + 2] * 4)};
    FILE* out = std::fopen(name, "wb");
    if (!out) return std::strerror(errno);
    Failure failure{};
    const bool written = encode(out, pixels, width, height, colours, &failure);
    // Closes on both paths, before either result is tested; buffered bytes may fail to reach the
    // disk only here.
    const bool closed = std::fclose(out) == 0;
    // The text is still empty when png_create_write_struct or png_create_info_struct returned null
    // without raising an error.
    if (!written) return failure.text[0] ? failure.text : "libpng failed";
    if (!closed) return std::strerror(errno);
    return {};
}
