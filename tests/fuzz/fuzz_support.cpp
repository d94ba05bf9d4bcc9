#include "fuzz_support.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "video/colors.h"
#include "vm/errors.h"
#include "vm/layout.h"
#include "vm/memory.h"

namespace {

struct RunEnded {};

long reached = 0;

void throwing_exit(int)
{
    throw RunEnded{};
}

}  // namespace

void fuzz_reached()
{
    ++reached;
}

long fuzz_reached_count()
{
    return reached;
}

void fuzz_init()
{
    static bool done = false;
    if (done) return;
    done = true;
    exit_hook = throwing_exit;
    // Every input starts up with the same palette: its translucency table is
    // built once per process, not once per input.
    ghost_reuse = true;
    // Frames follow each other at once and the start-up picture is skipped:
    // a fuzz input must not wait for the clock.
    setenv("QORA_UNPACED", "1", 1);
    setenv("QORA_SKIP_SPLASH", "1", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!std::freopen("/dev/null", "w", stdout)) {
        // Output then goes where it went.
    }
}

bool fuzz_guarded(void (*body)(void*), void* context)
{
    try {
        body(context);
        return true;
    } catch (const RunEnded&) {
        return false;
    }
}

void fuzz_image(int32_t cells)
{
    imem_max = cells;
    if (!mem_allocate(imem_max + 4096)) std::abort();
}

void fuzz_scratch_folder()
{
    char dir[] = "/tmp/qora_fuzz_XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
}

std::vector<uint8_t> wrap_code(const uint8_t* code, size_t bytes)
{
    using namespace layout;
    constexpr int32_t template_at = first_free_global;
    constexpr int32_t public_count = reserved_locals + 1;
    constexpr int32_t entry = template_at + public_count;
    const int32_t end = entry + static_cast<int32_t>((bytes + 3) / 4);
    std::vector<int32_t> cells(static_cast<size_t>(end), 0);
    cells[template_at + status] = status_alive;
    cells[template_at + layout::size] = 100;
    if (bytes) std::memcpy(cells.data() + entry, code, bytes);
    std::vector<uint8_t> program(header_offset_short + 40, 0);
    program[2] = kind_short;
    const int32_t header[header_words] = {0, entry, template_at, 0, 0, 8, public_count, 0, end, (end - 9) * 4};
    std::memcpy(program.data() + header_offset_short, header, sizeof header);
    uLongf room = compressBound(static_cast<uLong>(end - 9) * 4);
    std::vector<uint8_t> stream(room);
    compress2(stream.data(), &room, reinterpret_cast<const Bytef*>(cells.data() + 9),
              static_cast<uLong>(end - 9) * 4, 1);
    program.insert(program.end(), stream.begin(), stream.begin() + static_cast<long>(room));
    return program;
}
