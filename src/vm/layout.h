// Where everything lies in the memory image: the program header cells, the
// predefined global cells and records through which the game and the
// run-time talk, the reserved cells at the start of every process block, and
// the sizes of the fixed areas after the image proper. Compiled programs rely
// on every number here.
#pragma once

#include <cstdint>

namespace layout {

// Program header, cells 0..8 (copied from the file's ten header words).
constexpr int32_t program_kind = 0;
constexpr int32_t main_entry = 1;
constexpr int32_t local_template = 2;
constexpr int32_t process_limit = 3;
constexpr int32_t private_local_count = 5;
constexpr int32_t public_local_count = 6;
constexpr int32_t code_end = 8;
constexpr int32_t header_words = 10;   // h0..h9 in the file; cell 9 is overwritten by the inflated data

// Predefined global records and cells (first cell, number of cells).
constexpr int32_t mouse = 9, mouse_len = 14;
constexpr int32_t scroll = 23, scroll_len = 10, scroll_count = 10;
constexpr int32_t m7 = 123, m7_len = 7, m7_count = 10;
constexpr int32_t joy = 193, joy_len = 8;
constexpr int32_t setup = 201, setup_len = 11;
constexpr int32_t net = 212, net_len = 9;
constexpr int32_t m8 = 221, m8_len = 4, m8_count = 10;
constexpr int32_t dirinfo = 261, dirinfo_len = 1026;
constexpr int32_t fileinfo = 1287, fileinfo_len = 146;
constexpr int32_t video_modes = 1433, video_modes_len = 96;
constexpr int32_t timers = 1529, timers_count = 10;
constexpr int32_t text_depth = 1539;
constexpr int32_t fade_active = 1540;
constexpr int32_t shift_state = 1541;
constexpr int32_t ascii = 1542;
constexpr int32_t scan_code = 1543;
constexpr int32_t joystick_enabled = 1545;
constexpr int32_t restore_type = 1546;
constexpr int32_t dump_type = 1547;
constexpr int32_t fps = 1549;
constexpr int32_t argc = 1550;
constexpr int32_t argv = 1551, argv_count = 10;
constexpr int32_t vsync = 1593;
constexpr int32_t drawing_depth = 1594;
constexpr int32_t num_video_modes = 1595;
constexpr int32_t unit_size = 1596;
constexpr int32_t first_free_global = 1597;   // first cell a compiler may use for its own globals

// Reserved cells of a process block, as offsets from the process id.
constexpr int32_t self_id = 0;
constexpr int32_t scan_cursor = 1;
constexpr int32_t process_type = 2;
constexpr int32_t scan_type = 3;
constexpr int32_t status = 4;
constexpr int32_t param_count = 5;
constexpr int32_t param_cursor = 6;
constexpr int32_t code_position = 7;
constexpr int32_t saved_stack = 8;
constexpr int32_t frame_done = 9;
constexpr int32_t plane_done = 10;
constexpr int32_t m7_depth = 11;
constexpr int32_t m7_lateral = 12;
constexpr int32_t frame_percent = 13;
constexpr int32_t box_x0 = 14;
constexpr int32_t box_y0 = 15;
constexpr int32_t box_x1 = 16;
constexpr int32_t box_y1 = 17;
constexpr int32_t call_depth = 18;
constexpr int32_t caller = 19;
constexpr int32_t parent = 20;
constexpr int32_t youngest_child = 21;
constexpr int32_t younger_sibling = 22;
constexpr int32_t older_sibling = 23;
constexpr int32_t coord_type = 25;
constexpr int32_t x = 26;
constexpr int32_t y = 27;
constexpr int32_t z = 28;
constexpr int32_t graphic = 29;
constexpr int32_t flags = 30;
constexpr int32_t size = 31;
constexpr int32_t angle = 32;
constexpr int32_t region = 33;
constexpr int32_t file = 34;
constexpr int32_t direction_table = 35;
constexpr int32_t height = 36;
constexpr int32_t plane_mask = 37;
constexpr int32_t resolution = 38;
constexpr int32_t reserved_locals = 39;   // a block's public part starts with these cells

// Process status values.
constexpr int32_t status_free = 0;
constexpr int32_t status_killed = 1;
constexpr int32_t status_alive = 2;
constexpr int32_t status_asleep = 3;
constexpr int32_t status_frozen = 4;

// Areas after the image proper, in cells from `imem_max`.
constexpr int32_t temp_string_stride = 258;   // header cell + 257 cells of storage
constexpr int32_t temp_string_count = 4;
constexpr uint32_t temp_string_header = 0xDAD00402u;   // maximum length 1027
constexpr int32_t temp_string_capacity = 1027;
constexpr int32_t arg_area = 1032;            // first cell of the argument strings
constexpr int32_t arg_area_cells = 258;
constexpr int32_t after_image = 1290;         // cells from imem_max to the file-name area
constexpr int32_t filenames_bytes = 16400;    // 1025 names of 16 bytes

// String variable header: 0xDAD in the top 12 bits, maximum length - 1 below.
constexpr uint32_t string_tag = 0xDAD00000u;
constexpr bool is_string_header(int32_t v)
{
    return (static_cast<uint32_t>(v) & 0xFFF00000u) == string_tag;
}
constexpr int32_t string_header_capacity(int32_t v)   // characters, NUL excluded
{
    return static_cast<int32_t>(static_cast<uint32_t>(v) & 0xFFFFFu) + 1;
}

// Stack.
constexpr int32_t stack_cells = 2624;
constexpr int32_t stack_call_limit = 2048;   // a process call above this is refused

// Program file.
constexpr uint8_t kind_long = 0x90;    // header at 0x2ED0
constexpr uint8_t kind_short = 0x6A;   // header at 0x25A
constexpr uint8_t kind_refused = 0x73;
constexpr int32_t header_offset_long = 0x2ED0;
constexpr int32_t header_offset_short = 0x25A;

}  // namespace layout
