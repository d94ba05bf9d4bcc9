/*
 * Turns a compiled program, given on the command line or appended to the run-time's own
 * executable, into the running memory image. `qora_main` starts SDL, finds the program's bytes and
 * passes them to `load_image`, which checks the header, sizes and allocates `mem`, and inflates
 * code and data into it. `copy_arguments` must come after that, because it writes into an area
 * placed relative to `imem_max`. Then `interprete` runs the frames, and the process leaves through
 * `qor_exit`. Problems found in the image come back as a `LoadStatus`, which `qora_main` turns
 * into a message.
 */
#include "vm/loader.h"

#include <SDL.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/readfile.h"
#include "input/joystick.h"
#include "input/qorkeybo.h"
#include "render/v.h"
#include "vm/errors.h"
#include "vm/lifecycle.h"
#include "vm/mem.h"
#include "vm/qorlengu.h"

using namespace layout;

// Set together with `datastartpos`, when the appended program brings extra data (B is not 0);
// otherwise it stays empty.
std::string exebin;
int64_t datastartpos = 0;
int32_t demo = 0;

namespace {

int32_t word_at(const uint8_t* p)
{
    // Little-endian. The bytes are widened to unsigned first, so a top byte of 0x80 or more is not
    // shifted into the sign bit of an int.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8
                                | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// A null `line` ends the run without a message, with the same status.
[[noreturn]] void refuse(const char* line)
{
    if (line) std::printf("%s\n", line);
    qor_exit(26);
}

// The appended program: A and B from the trailer, when the file ends in "DX"
// and A is not 0.
bool appended_program(const char* path, uint32_t* a, uint32_t* b)
{
    const int64_t len = regular_file_size(path);
    // The 10-byte trailer holds A in bytes 0 to 3, B in bytes 4 to 7, then "DX".
    std::vector<uint8_t> tail;
    if (len < 10 || read_file_range(path, &tail, len - 10, 10) != ReadResult::ok) return false;
    if (tail[8] != 'D' || tail[9] != 'X') return false;
    *a = static_cast<uint32_t>(word_at(&tail[0]));
    *b = static_cast<uint32_t>(word_at(&tail[4]));
    return *a != 0;
}

// The run-time's own file: the executable the kernel started, whatever the
// working directory and however the user named it.
std::string own_path(const char* argv0)
{
    char buffer[4097];
    // `readlink` adds no terminating NUL, so one byte of the buffer is kept back for it.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return argv0;
    buffer[n] = 0;
    return buffer;
}

// SDL with every subsystem. Without a display (and no driver chosen by the
// user) the run goes on headless through SDL's dummy drivers, and says so.
void start_sdl()
{
    // A failure here does not end the run: a driver the user chose is never replaced, and the last
    // resort is a note on standard error.
    if (SDL_Init(0xFFFF) == 0) return;
    if (!std::getenv("SDL_VIDEODRIVER")) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_Init(0xFFFF) == 0) {
            std::fprintf(stderr, "qora: no display could be opened; running headless\n");
            return;
        }
    }
    std::fprintf(stderr, "qora: SDL start-up failed: %s\n", SDL_GetError());
}

}  // namespace

// `detail` is filled for `bad_layout` and `too_big`, the two results whose message quotes it.
LoadStatus load_image(const uint8_t* image, size_t image_size, std::string* detail)
{
    if (image_size < 3) return LoadStatus::not_a_program;
    size_t h;
    switch (image[2]) {
    case kind_long: h = header_offset_long; break;
    case kind_short: h = header_offset_short; break;
    case kind_refused: return LoadStatus::refused_silently;
    default: return LoadStatus::unknown_kind;
    }
    if (image_size < h + 40) return LoadStatus::not_a_program;
    int32_t hw[header_words];
    for (int i = 0; i < header_words; ++i) hw[i] = word_at(image + h + 4 * i);

    // Block length L: private + public locals, made even.
    const int64_t private_count = hw[private_local_count];
    const int64_t public_count = hw[public_local_count];
    if (private_count < 0 || public_count < reserved_locals || private_count + public_count > (1 << 24)) {
        if (detail) *detail = "its process blocks have an impossible image_size";
        return LoadStatus::bad_layout;
    }
    // 10 private and 39 public cells give 49, rounded to 50. `inicializacion` rounds `iloc_len`
    // the same way, and both must agree or the blocks outgrow the space reserved here.
    int64_t L = private_count + public_count;
    if (L & 1) ++L;
    const int64_t end = hw[code_end];
    if (end < first_free_global || end > 0x7FFFFFFF / 2) {
        if (detail) *detail = "its code end lies outside any memory image";
        return LoadStatus::bad_layout;
    }
    int64_t cells;
    if (hw[process_limit] > 0) {
        // With a code end of 5000, a limit of 10 and L = 50, this gives 5000 + 11 * 50 + 2 = 5552
        // cells.
        cells = end + (static_cast<int64_t>(hw[process_limit]) + 1) * L + 2;
    } else {
        cells = end + 129 * L + 2;
        if (cells < 0x80000) cells = 0x80000;
        // The cap can leave `cells` below `end`, which is why `end > cells` is tested further
        // down.
        if (cells > 0x200000) cells = 0x200000;
    }
    const int64_t total = cells + after_image + filenames_bytes / 4;
    // Keeps the byte size within int32_t, since byte offsets such as `filenames` are stored in
    // that type.
    if (total > 0x7FFFFFFF / 4) return LoadStatus::no_memory;
    // Byte 36 is cell 9, where the inflated data starts.
    if (hw[9] < 0 || 36 + static_cast<int64_t>(hw[9]) > cells * 4 || end > cells) {
        if (detail) *detail = "its code and data do not fit in its memory image";
        return LoadStatus::too_big;
    }
    if (!mem_allocate(static_cast<int32_t>(total))) return LoadStatus::no_memory;
    imem_max = static_cast<int32_t>(cells);
    // A byte offset, unlike `imem_max`, which counts cells.
    filenames = 4 * (imem_max + after_image);
    for (int i = 0; i < temp_string_count; ++i) {
        mem[imem_max + temp_string_stride * i] = static_cast<int32_t>(temp_string_header);
        // Points at the text, one cell past its header: for i = 1 the header is at `imem_max` +
        // 258 and the text at + 259.
        nullstring[i] = imem_max + 1 + temp_string_stride * i;
    }
    nstring = 0;
    // Must precede the inflate, whose output starts in cell 9 and would otherwise be overwritten
    // by the last header word.
    for (int i = 0; i < header_words; ++i) mem[i] = hw[i];

    // On entry `room` is the output limit, so a stream that inflates to more than hw[9] bytes
    // fails instead of running past the image.
    uLongf room = static_cast<uLongf>(hw[9]);
    const uint8_t* stream = image + h + 40;
    if (uncompress(memb + 36, &room, stream, static_cast<uLong>(image_size - h - 40)) != Z_OK)
        return LoadStatus::no_memory;

    // Flag bits of cell 0, each removed when present.
    uint32_t kind = static_cast<uint32_t>(mem[program_kind]);
    kind &= ~0x80u;   // trace request: no further effect
    if (kind & 0x200u) {
        kind &= ~0x200u;
        ignore_errors = 1;
    }
    demo = 0;
    if (kind & 0x400u) {
        kind &= ~0x400u;
        demo = 1;
    }
    mem[program_kind] = static_cast<int32_t>(kind);
    // Once the flags are gone, 0 or 1 must remain: 0x601 passes as 1, while 0x602 is rejected.
    return kind > 1 ? LoadStatus::not_a_program : LoadStatus::ok;
}

void copy_arguments(int count, const char* const* args)
{
    const int n = count < argv_count ? count : argv_count;
    mem[argc] = n;
    // The last cell of the area stays an empty string for arguments that
    // find no room.
    const int32_t area = imem_max + arg_area;
    const int32_t empty = area + arg_area_cells - 1;
    mem[empty] = 0;
    int32_t next = area;
    for (int k = 0; k < argv_count; ++k) {
        if (k >= n) {
            // An argument not given gets 0, whereas one that found no room points to the empty
            // string.
            mem[argv + k] = 0;
            continue;
        }
        const size_t room = static_cast<size_t>(empty - next) * 4;
        if (room == 0) {
            mem[argv + k] = empty;
            continue;
        }
        size_t len = std::strlen(args[k]);
        // Cut to fit with its NUL, so `next` can reach `empty` but never pass it.
        if (len + 1 > room) len = room - 1;
        std::memcpy(memb + static_cast<int64_t>(next) * 4, args[k], len);
        memb[static_cast<int64_t>(next) * 4 + len] = 0;
        mem[argv + k] = next;
        // Whole cells including the NUL: length 3 takes one cell, length 4 takes two.
        next += static_cast<int32_t>((len + 4) / 4);
    }
}

void qora_main(int arg_count, char** args)
{
    putenv(const_cast<char*>("SDL_VIDEO_WINDOW_POS=center"));
    std::atexit(SDL_Quit);
    start_sdl();
    std::remove("DEBUGSRC.TXT");
    // Taken before the possible `chdir` below, so it holds the directory the run was started from.
    if (!getcwd(qorpath, sizeof qorpath)) qorpath[0] = 0;

    const std::string self = own_path(args[0]);
    uint32_t a = 0, b = 0;
    const bool appended = appended_program(self.c_str(), &a, &b);
    const char* program = self.c_str();
    if (!appended) {
        if (arg_count < 2) {
            std::printf("QORA run-time %s - plays compiled games - https://qora.invalid\n", QORA_VERSION);
            refuse("Error: Needs a QOR executable to load.");
        }
        program = args[1];
    } else if (arg_count < 2 && chdir("resources") != 0) {
        // The working directory stays as it was.
    }
    const int64_t length = regular_file_size(program);
    if (length < 0) refuse("Error: Needs a QOR executable to load!");

    int64_t start = 0;
    if (appended) {
        if (static_cast<int64_t>(a) + b + 10 > length) refuse("Error: Needs a QOR executable to load.");
        // The file ends with A program bytes, B data bytes and the trailer. With length 1000, A =
        // 300 and B = 100, the program starts at 590 and the data at 890.
        start = length - 10 - a - b;
        if (b != 0) {
            datastartpos = start + a;
            exebin = self;
        }
    }
    // In a bundled game the error texts end where the game begins.
    inicializa_textos(self.c_str(), appended ? start : -1);
    std::vector<uint8_t> program_bytes;
    // The range runs to the end of the file, so appended data and trailer may follow the
    // compressed stream; `uncompress` stops where the stream ends.
    if (read_file_range(program, &program_bytes, start, length - start) == ReadResult::not_found)
        refuse("Error: Needs a QOR executable to load!");
    std::string detail;
    switch (load_image(program_bytes.data(), program_bytes.size(), &detail)) {
    case LoadStatus::ok: break;
    case LoadStatus::refused_silently: refuse(nullptr);
    case LoadStatus::unknown_kind: refuse("Unknown qor code, aborting");
    case LoadStatus::not_a_program: refuse("Error: Needs a QOR executable to load.");
    case LoadStatus::bad_layout:
    case LoadStatus::too_big: {
        const std::string line = "Error: This program cannot be run: " + detail + ".";
        refuse(line.c_str());
    }
    case LoadStatus::no_memory: exer(1);
    }
    // The image now lives in `mem`, so the file's bytes need not stay in memory during the game.
    program_bytes.clear();
    program_bytes.shrink_to_fit();
    copy_arguments(arg_count - 1, args + 1);

    kbdInit();
    open_joystick();
    interprete();
    qor_exit(26);
}
