// The registration of the built-ins: the table of handlers that the
// interpreter's dispatcher calls, generated from the one list of built-in
// codes and names (vm/builtins.h). A built-in named `x` is handled by the
// function `bi_x` of the subsystem that owns it; a name with no such
// function yet gets no handler, and calling it ends the run with "the
// built-in x is not available yet".
#include "run/registry.h"

#include <cstdio>

#include "audio/sound.h"
#include "files/blocks.h"
#include "files/fileio.h"
#include "files/save.h"
#include "geometry/angles.h"
#include "graphics/loaders.h"
#include "graphics/pcx.h"
#include "graphics/text.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "lib/calculator.h"
#include "lib/math.h"
#include "lib/sort.h"
#include "lib/strings.h"
#include "render/blit.h"
#include "render/collision.h"
#include "render/set_mode.h"
#include "scene/draw.h"
#include "scene/path_find.h"
#include "scene/mode7.h"
#include "scene/scroll.h"
#include "video/colors.h"
#include "vm/builtin_args.h"
#include "vm/builtins.h"
#include "vm/call.h"
#include "vm/clock.h"
#include "vm/errors.h"
#include "vm/processes.h"
#include "vm/image_strings.h"

// Built-ins that answer without effect on this platform, or belong to
// features it does not have.

// abs: the most negative integer stays as it is.
void bi_abs()
{
    int32_t& v = builtin_params(1)[0];
    if (v < 0 && v != INT32_MIN) v = -v;
}

// char: the first character of a string, or a character itself.
void bi_char()
{
    int32_t& v = builtin_params(1)[0];
    if (static_cast<uint32_t>(v) > 255) {
        const StrView s = string_at(v);
        v = s.len > 0 ? s.p[0] : 0;
    }
}

void bi_system()
{
    builtin_params(1);
    std::printf("system call not implemented yet\n");
}

// Network games and mode 8 do not exist here. These built-ins leave the
// stack exactly as it was; a program that calls them in a loop without a
// frame statement overflows the stack, which the interpreter reports.
#define QORA_ABSENT(id) \
    void bi_##id() {}
QORA_ABSENT(net_join_game)
QORA_ABSENT(net_get_games)
QORA_ABSENT(stop_mode8)
QORA_ABSENT(load_wld)
QORA_ABSENT(start_mode8)
QORA_ABSENT(go_to_flag)
QORA_ABSENT(set_sector_height)
QORA_ABSENT(get_sector_height)
QORA_ABSENT(set_point_m8)
QORA_ABSENT(get_point_m8)
QORA_ABSENT(set_fog)
QORA_ABSENT(set_sector_texture)
QORA_ABSENT(get_sector_texture)
QORA_ABSENT(set_wall_texture)
QORA_ABSENT(get_wall_texture)
QORA_ABSENT(set_env_color)
#undef QORA_ABSENT

// File-system answers without effect: flush, getdrive and memory_free give
// 0; disk_free leaves its parameter as the result.
void bi_flush() { builtin_result(0, 0); }
void bi_getdrive() { builtin_result(0, 0); }
void bi_memory_free() { builtin_result(0, 0); }
void bi_disk_free() { builtin_params(1); }

namespace {

// A name without a handler finds only this stand-in, which is never called:
// a real `void bi_x()` is the better match wherever it exists.
struct NotBuilt {};
#define X(code, name, id) \
    [[maybe_unused]] NotBuilt bi_##id(...) { return {}; }
BUILTIN_LIST(X)
#undef X

// The real handler where there is one (the exact second parameter wins),
// else null.
constexpr BuiltinFn pick(void (*handler)(), int) { return handler; }
[[maybe_unused]] constexpr BuiltinFn pick(NotBuilt (*)(...), long) { return nullptr; }

}  // namespace

void register_builtins()
{
#define X(code, name, id) builtin_table[code] = pick(bi_##id, 0);
    BUILTIN_LIST(X)
#undef X
}
