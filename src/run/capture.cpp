/*
 * Turns presented frames into lines of a hash file, PNG pictures, or both. open_capture comes
 * first: it sets the file handle, folder and interval that capture_frame reads. An open handle or
 * a non-empty folder name is what switches an output on. Setup errors go back to the caller as
 * text, while a failed write later ends the run.
 */
#include "run/capture.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/png.h"
#include "run/options.h"
#include "vm/errors.h"

namespace {

FILE* hash_out = nullptr;
std::string hash_name;
std::string capture_folder;      // absolute: the game may change the working directory
int64_t capture_every = 1;

constexpr uint64_t kFnvPrime = 0x100000001b3ull;

uint64_t fnv_word(uint64_t h, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    // Split by shifts, so 320 gives 40 01 00 00 (hex) whatever the machine's byte order.
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
    return fnv1a_64(h, bytes, 4);
}

[[noreturn]] void capture_failed(const std::string& what, const std::string& why)
{
    std::fflush(stdout);
    std::fprintf(stderr, "qora: %s: %s\n", what.c_str(), why.c_str());
    qor_exit(1);
}

void close_hash_file()
{
    // Buffered lines may reach the disk only here, so a failed close counts as a failed write. The
    // handle is cleared before reporting, so a repeated call finds nothing to close.
    if (hash_out && std::fclose(hash_out) != 0) {
        hash_out = nullptr;
        capture_failed(hash_name, std::strerror(errno));
    }
    hash_out = nullptr;
}

}  // namespace

uint64_t fnv1a_64(uint64_t h, const uint8_t* bytes, size_t n)
{
    for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * kFnvPrime;
    return h;
}

uint64_t frame_hash(const uint8_t* pixels, int32_t width, int32_t height, const uint8_t* palette)
{
    uint64_t h = fnv_word(fnv_word(kFnvBasis, width), height);
    // An empty frame leaves `pixels` unread, but its size still enters the hash. Widening before
    // the product avoids 32-bit overflow.
    if (width > 0 && height > 0) h = fnv1a_64(h, pixels, static_cast<size_t>(width) * static_cast<size_t>(height));
    return fnv1a_64(h, palette, 768);
}

std::string open_capture(const RunOptions& options)
{
    capture_every = options.capture_every;
    if (!options.capture_folder.empty()) {
        const char* dir = options.capture_folder.c_str();
        // EEXIST also comes back for a plain file, hence the S_ISDIR test below.
        if (mkdir(dir, 0777) != 0 && errno != EEXIST) return options.capture_folder + ": " + std::strerror(errno);
        struct stat st {};
        if (stat(dir, &st) != 0) return options.capture_folder + ": " + std::strerror(errno);
        if (!S_ISDIR(st.st_mode)) return options.capture_folder + ": not a folder";
        char full[PATH_MAX];
        if (!realpath(dir, full)) return options.capture_folder + ": " + std::strerror(errno);
        capture_folder = full;
    }
    if (!options.hash_file.empty()) {
        hash_name = options.hash_file;
        hash_out = std::fopen(hash_name.c_str(), "w");
        if (!hash_out) return hash_name + ": " + std::strerror(errno);
        on_exit_restore(close_hash_file);
    }
    return {};
}

bool capture_active()
{
    return hash_out || !capture_folder.empty();
}

void capture_frame(int64_t frame, const uint8_t* pixels, int32_t width, int32_t height, const uint8_t* palette)
{
    if (hash_out && std::fprintf(hash_out, "%lld %016llx\n", static_cast<long long>(frame),
                                 static_cast<unsigned long long>(frame_hash(pixels, width, height, palette))) < 0)
        capture_failed(hash_name, std::strerror(errno));
    // The interval is a divisor and must not be 0. With 10, frame 20 is kept and frame 25 is only
    // hashed.
    if (capture_folder.empty() || frame % capture_every != 0) return;
    char leaf[32];
    // Zero padding makes names sort in frame order up to 999999: frame 42 becomes /000042.png.
    std::snprintf(leaf, sizeof leaf, "/%06lld.png", static_cast<long long>(frame));
    const std::string name = capture_folder + leaf;
    if (const std::string why = write_png(name.c_str(), pixels, width, height, palette); !why.empty())
        capture_failed(name, why);
}

void capture_reset()
{
    if (hash_out) std::fclose(hash_out);
    // A null handle turns a later close_hash_file at exit into a no-op.
    hash_out = nullptr;
    hash_name.clear();
    capture_folder.clear();
    capture_every = 1;
}
