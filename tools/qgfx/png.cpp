// Palettised PNG images through libpng, from and to memory. libpng reports
// errors by longjmp back to the setjmp in the function that called it, so
// these functions create every C++ object before the setjmp and none after.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "gfxfiles.h"

namespace qgfx {
namespace {

// Turns PNG bytes into an Image and back by driving libpng with callbacks that work on memory.
// read_png and write_png own the C++ objects and word the messages, while decode and encode hold
// the setjmp and the libpng calls and get those objects by pointer. A Reader or Writer carries the
// I/O state and also the error array in which on_error leaves its message before jumping. The
// caller's Image is replaced only after decode has returned Step::ok.
struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t at;
    char error[200];
};

struct Writer {
    std::vector<uint8_t>* bytes;
    char error[200];
};

void on_error(png_structp png, png_const_charp message)
{
    char* error = static_cast<char*>(png_get_error_ptr(png));
    // libpng hands back a bare pointer, so the size is repeated here: 200 must match the error
    // arrays of both Reader and Writer. Longer messages are cut and still end in a NUL.
    std::snprintf(error, 200, "%s", message);
    // An error callback must not return to libpng; this jumps to the setjmp in decode or encode,
    // which frees the libpng structures.
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep data, png_size_t length)
{
    Reader* r = static_cast<Reader*>(png_get_io_ptr(png));
    // The remaining bytes are compared by subtraction, which cannot wrap because at never passes
    // the size, whereas at + length could overflow. With 10 bytes, at 8 and length 4, 2 < 4 ends
    // the reading.
    if (r->bytes->size() - r->at < length) png_error(png, "file cut short");
    std::memcpy(data, r->bytes->data() + r->at, length);
    r->at += length;
}

void write_bytes(png_structp png, png_bytep data, png_size_t length)
{
    Writer* w = static_cast<Writer*>(png_get_io_ptr(png));
    w->bytes->insert(w->bytes->end(), data, data + length);
}

void flush_bytes(png_structp) {}

enum class Step { ok, libpng, colour_type, size };

// Reads header, palette and pixels into `img`; rows are expanded to one
// byte per pixel. Everything it allocates lives in `img` or in libpng.
Step decode(Reader* r, Image* img, int* colour_type, std::vector<png_bytep>* rows)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r->error, on_error, on_warning);
    if (!png) return Step::libpng;
    png_infop info = png_create_info_struct(png);
    // Set after the setjmp and read after the longjmp, which is defined only for a volatile local;
    // otherwise the branch below might see the old value. If it is still ok there, libpng itself
    // raised the error.
    volatile Step result = Step::ok;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return result == Step::ok ? Step::libpng : result;
    }
    png_set_read_fn(png, r, read_bytes);
    png_set_user_limits(png, 65535, 65535);
    png_read_info(png, info);
    *colour_type = png_get_color_type(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (*colour_type != PNG_COLOR_TYPE_PALETTE) {
        result = Step::colour_type;
        png_error(png, "colour type");
    }
    // The product is formed in 64 bits, as 65535 x 65535 would not fit a signed 32-bit integer.
    // 4096 x 4096 is exactly the limit and passes; 4097 x 4096 is refused before any pixel memory
    // is allocated.
    if (int64_t{w} * h > kMaxPixels) {
        result = Step::size;
        // The size is stored even though the picture is refused, because read_png puts it in its
        // message.
        img->width = static_cast<int>(w);
        img->height = static_cast<int>(h);
        png_error(png, "size");
    }
    png_set_packing(png);  // 1, 2 and 4-bit indexes become one byte each
    png_set_interlace_handling(png);
    // Must follow the two settings above, since it makes them take effect. From here a row takes w
    // bytes, which the row pointers below rely on.
    png_read_update_info(png, info);
    img->width = static_cast<int>(w);
    img->height = static_cast<int>(h);
    img->pixels.resize(size_t{w} * h);
    rows->resize(h);
    for (png_uint_32 y = 0; y < h; ++y) (*rows)[y] = img->pixels.data() + size_t{y} * w;
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    png_colorp colours = nullptr;
    int count = 0;
    // A PNG may hold fewer than 256 colours; the entries beyond its count stay black.
    img->palette.fill(0);
    if (png_get_PLTE(png, info, &colours, &count) & PNG_INFO_PLTE)
        for (int i = 0; i < std::min(count, 256); ++i) {
            img->palette[3 * i] = colours[i].red;
            img->palette[3 * i + 1] = colours[i].green;
            img->palette[3 * i + 2] = colours[i].blue;
        }
    png_destroy_read_struct(&png, &info, nullptr);
    return Step::ok;
}

bool encode(Writer* w, const Image* img, std::vector<png_bytep>* rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, w->error, on_error, on_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, w, write_bytes, flush_bytes);
    png_set_IHDR(png, info, img->width, img->height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    // Always writes all 256 entries at 8 bits per pixel, so any index in the pixels has a colour,
    // however few are used.
    for (int i = 0; i < 256; ++i) colours[i] = {img->palette[3 * i], img->palette[3 * i + 1], img->palette[3 * i + 2]};
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    png_write_image(png, rows->data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string read_png(const std::vector<uint8_t>& bytes, Image* out, int* colour_type)
{
    int type = -1;
    if (colour_type) *colour_type = -1;
    Reader r{&bytes, 0, {}};
    Image img;
    std::vector<png_bytep> rows;
    const Step step = decode(&r, &img, &type, &rows);
    // Passed on before the switch, so the caller learns the colour type of a refused file too; it
    // is still -1 if decoding stopped before the header was read.
    if (colour_type) *colour_type = type;
    switch (step) {
    case Step::ok:
        break;
    case Step::colour_type:
        return "not a palettised PNG (colour type " + std::to_string(type) + "); convert it to 256 colours first";
    case Step::size:
        return "picture too large (" + std::to_string(img.width) + " x " + std::to_string(img.height) +
               ", at most " + std::to_string(kMaxPixels) + " pixels)";
    case Step::libpng:
        return std::string("not a readable PNG (") + (r.error[0] ? r.error : "libpng failed") + ")";
    }
    *out = std::move(img);
    return {};
}

std::vector<uint8_t> write_png(const Image& image, std::string* error)
{
    std::vector<uint8_t> bytes;
    Writer w{&bytes, {}};
    // The row pointers are built here so that encode creates no C++ object behind its setjmp. The
    // const_cast only suits libpng's parameter type; the pixels are read, not changed.
    std::vector<png_bytep> rows(image.height);
    for (int y = 0; y < image.height; ++y)
        rows[y] = const_cast<png_bytep>(image.pixels.data()) + static_cast<size_t>(y) * image.width;
    if (!encode(&w, &image, &rows)) {
        *error = std::string("PNG could not be written (") + w.error + ")";
        return {};
    }
    return bytes;
}

}  // namespace qgfx
