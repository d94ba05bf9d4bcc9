#include "vm/call.h"

#include <cstdio>

#include "audio/qorsound.h"
#include "files/blocks.h"
#include "files/fileio.h"
#include "files/save.h"
#include "geometry/angles.h"
#include "input/joystick.h"
#include "input/qorkeybo.h"
#include "lib/calc.h"
#include "lib/math.h"
#include "lib/sort.h"
#include "lib/strings.h"
#include "render/colors.h"
#include "render/v.h"
#include "vm/clock.h"
#include "vm/builtins.h"
#include "vm/errors.h"
#include "vm/interp.h"
#include "vm/procesos.h"
#include "vm/vmstring.h"

namespace {

// Animation and CD answers that have nothing to play on this platform.
void bi_start_fli() { builtin_result(3, 0); }
void bi_zero_result() { builtin_result(0, 0); }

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

// Features this run-time does not have (network games, mode 8). They leave
// the stack exactly as it was; a program that calls them in a loop without a
// frame statement overflows the stack, which the interpreter reports.
void bi_absent() {}

// disk_free: the parameter stands as the result.
void bi_parameter_stands() { builtin_params(1); }

struct Entry {
    int code;
    BuiltinFn fn;
};

constexpr Entry implemented[] = {
    {0, bi_signal},
    {1, bi_key},
    {9, bi_get_id},
    {10, bi_get_distx},
    {11, bi_get_disty},
    {12, bi_get_angle},
    {13, bi_get_dist},
    {14, bi_fade},
    {21, bi_rand},
    {34, bi_save},
    {35, bi_load},
    {36, bi_set_mode},
    {37, bi_load_pcm},
    {38, bi_unload_pcm},
    {39, bi_sound},
    {40, bi_stop_sound},
    {41, bi_change_sound},
    {42, bi_set_fps},
    {43, bi_start_fli},
    {44, bi_frame_fli},
    {45, bi_zero_result},
    {46, bi_zero_result},
    {47, bi_system},
    {49, bi_fget_dist},
    {50, bi_fget_angle},
    {51, bi_play_cd},
    {52, bi_stop_cd},
    {53, bi_zero_result},
    {56, bi_advance},
    {57, bi_abs},
    {58, bi_fade_on},
    {59, bi_fade_off},
    {60, bi_rand_seed},
    {61, bi_sqrt},
    {62, bi_pow},
    {65, bi_near_angle},
    {66, bi_let_me_alone},
    {67, bi_exit},
    {68, bi_roll_palette},
    {70, bi_get_joy_button},
    {71, bi_get_joy_position},
    {74, bi_reset_sound},
    {77, bi_set_volume},
    {78, bi_set_color},
    {79, bi_absent}, {80, bi_absent}, {81, bi_absent},
    {82, bi_x_advance},
    {83, bi_char},
    {88, bi_absent}, {89, bi_absent}, {90, bi_absent}, {91, bi_absent}, {92, bi_absent},
    {93, bi_absent}, {94, bi_absent}, {95, bi_absent}, {96, bi_absent}, {97, bi_absent},
    {98, bi_absent}, {99, bi_absent}, {100, bi_absent},
    {101, bi_strcpy},
    {102, bi_strcat},
    {103, bi_strlen},
    {104, bi_strcmp},
    {105, bi_strchr},
    {106, bi_strstr},
    {107, bi_strset},
    {108, bi_strupr},
    {109, bi_strlwr},
    {110, bi_strdel},
    {112, bi_sort},
    {113, bi_load_song},
    {114, bi_unload_song},
    {115, bi_song},
    {116, bi_stop_song},
    {117, bi_set_song_pos},
    {118, bi_get_song_pos},
    {119, bi_get_song_line},
    {120, bi_is_playing_sound},
    {121, bi_is_playing_song},
    {122, bi_fopen},
    {123, bi_fclose},
    {124, bi_fread},
    {125, bi_fwrite},
    {126, bi_fseek},
    {127, bi_ftell},
    {128, bi_filelength},
    {129, bi_zero_result},
    {130, bi_get_dirinfo},
    {131, bi_get_fileinfo},
    {132, bi_zero_result},
    {133, bi_setdrive},
    {134, bi_chdir},
    {135, bi_mkdir},
    {136, bi_remove},
    {137, bi_parameter_stands},
    {138, bi_zero_result},
    {139, bi_ignore_error},
    {141, bi_sin},
    {142, bi_cos},
    {143, bi_tan},
    {144, bi_asin},
    {145, bi_acos},
    {146, bi_atan},
    {147, bi_atan2},
    {153, bi_calculate},
    {154, bi_itoa},
    {155, bi_change_channel},
    {156, bi_malloc},
    {157, bi_free},
    {158, bi_encode},
    {159, bi_encode_file},
    {160, bi_decode_file},
    {161, bi_compress_file},
    {162, bi_uncompress_file},
    {163, bi_find_color},
};

struct Table {
    BuiltinFn fn[256] = {};
    constexpr Table()
    {
        for (const Entry& e : implemented) fn[e.code] = e.fn;
    }
};

constexpr Table table;

[[noreturn]] void not_available(int code)
{
    char message[96];
    std::snprintf(message, sizeof message, "the built-in %s is not available yet", fname[code]);
    runtime_fault(message);
}

}  // namespace

BuiltinFn builtin_handler(int code)
{
    return code >= 0 && code < 256 ? table.fn[code] : nullptr;
}

void function()
{
    const int code = cell(ip) & 0xFF;
    ++ip;
    if (code >= kBuiltinCount) return;
    v_function = code;
    const BuiltinFn fn = table.fn[code];
    if (!fn) not_available(code);
    fn();
}

int32_t* builtin_params(int n)
{
    if (sp + 1 < n || sp >= layout::stack_cells) [[unlikely]] {
        char message[96];
        std::snprintf(message, sizeof message, "the stack does not hold the parameters of %s",
                      v_function >= 0 && v_function < kBuiltinCount ? fname[v_function] : "a built-in");
        runtime_fault(message);
    }
    return &pila[sp - n + 1];
}

void builtin_stack_overflow()
{
    char message[96];
    std::snprintf(message, sizeof message, "stack overflow in %s",
                  v_function >= 0 && v_function < kBuiltinCount ? fname[v_function] : "a built-in");
    runtime_fault(message);
}
