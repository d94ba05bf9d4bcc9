/*
 * Maps between names and cell numbers, in both directions, using fixed tables filled from the
 * run-time's layout constants. Three tables cover header cells, global cells and the reserved
 * cells of a process block, and the lookups scan them linearly. A name added to a table is
 * therefore picked up by the lookups that scan it without further changes. Values in the process
 * table are offsets within a block, so the same number can mean something else in the global
 * table.
 */
#include "names.h"

#include "vm/layout.h"

namespace qasm {

// Not every header cell has an entry; header_word_name falls back to the h form for the others.
// The static vector is built on the first call, so the returned reference stays valid for the rest
// of the run.
const std::vector<FixedName>& header_cell_names()
{
    static const std::vector<FixedName> names = {
        {"program_kind", layout::program_kind, 1},
        {"main_entry", layout::main_entry, 1},
        {"local_template", layout::local_template, 1},
        {"process_limit", layout::process_limit, 1},
        {"private_local_count", layout::private_local_count, 1},
        {"public_local_count", layout::public_local_count, 1},
        {"code_end", layout::code_end, 1},
    };
    return names;
}

// For a record with several elements the extent is element length times count, as with scroll, so
// that predefined_cell_name can resolve a cell in any of its elements.
const std::vector<FixedName>& predefined_names()
{
    using namespace layout;
    static const std::vector<FixedName> names = {
        {"mouse", mouse, mouse_len},
        {"scroll", scroll, scroll_len * scroll_count},
        {"m7", m7, m7_len * m7_count},
        {"joy", joy, joy_len},
        {"setup", setup, setup_len},
        {"net", net, net_len},
        {"m8", m8, m8_len * m8_count},
        {"dirinfo", dirinfo, dirinfo_len},
        {"fileinfo", fileinfo, fileinfo_len},
        {"video_modes", video_modes, video_modes_len},
        {"timers", timers, timers_count},
        {"text_depth", text_depth, 1},
        {"fade_active", fade_active, 1},
        {"shift_state", shift_state, 1},
        {"ascii", ascii, 1},
        {"scan_code", scan_code, 1},
        {"joystick_enabled", joystick_enabled, 1},
        {"restore_type", restore_type, 1},
        {"dump_type", dump_type, 1},
        {"fps", fps, 1},
        {"argc", argc, 1},
        {"argv", argv, argv_count},
        {"vsync", vsync, 1},
        {"drawing_depth", drawing_depth, 1},
        {"num_video_modes", num_video_modes, 1},
        {"unit_size", unit_size, 1},
    };
    return names;
}

// Every entry covers one cell, which is why reserved_local_name compares for equality and needs no
// range test.
const std::vector<FixedName>& reserved_local_names()
{
    using namespace layout;
    static const std::vector<FixedName> names = {
        {"self_id", self_id, 1},
        {"scan_cursor", scan_cursor, 1},
        {"process_type", process_type, 1},
        {"scan_type", scan_type, 1},
        {"status", status, 1},
        {"param_count", param_count, 1},
        {"param_cursor", param_cursor, 1},
        {"code_position", code_position, 1},
        {"saved_stack", saved_stack, 1},
        {"frame_done", frame_done, 1},
        {"plane_done", plane_done, 1},
        {"m7_depth", m7_depth, 1},
        {"m7_lateral", m7_lateral, 1},
        {"frame_percent", frame_percent, 1},
        {"box_x0", box_x0, 1},
        {"box_y0", box_y0, 1},
        {"box_x1", box_x1, 1},
        {"box_y1", box_y1, 1},
        {"call_depth", call_depth, 1},
        {"caller", caller, 1},
        {"parent", parent, 1},
        {"youngest_child", youngest_child, 1},
        {"younger_sibling", younger_sibling, 1},
        {"older_sibling", older_sibling, 1},
        {"coord_type", coord_type, 1},
        {"x", x, 1},
        {"y", y, 1},
        {"z", z, 1},
        {"graphic", graphic, 1},
        {"flags", flags, 1},
        {"size", size, 1},
        {"angle", angle, 1},
        {"region", region, 1},
        {"file", file, 1},
        {"direction_table", direction_table, 1},
        {"height", height, 1},
        {"plane_mask", plane_mask, 1},
        {"resolution", resolution, 1},
    };
    return names;
}

// The first cell of an entry gives the bare name and later cells give an offset. For an entry at
// cell 100 covering 3 cells, 100 gives name, 102 gives name+2, and 103 is left to the other
// entries.
std::string predefined_cell_name(int32_t cell)
{
    for (const auto& n : predefined_names()) {
        if (cell == n.value) return n.name;
        if (cell > n.value && cell < n.value + n.cells)
            return std::string(n.name) + "+" + std::to_string(cell - n.value);
    }
    return {};
}

// The pointer refers to a string literal in the table, so callers may keep it without copying.
const char* reserved_local_name(int32_t offset)
{
    for (const auto& n : reserved_local_names())
        if (n.value == offset) return n.name;
    return nullptr;
}

// The h form works for every word from 0 to 9, including those with a proper name. The length test
// means h10 is not read as h1; it falls through to -1.
int header_word_index(const std::string& name)
{
    if (name.size() == 2 && name[0] == 'h' && name[1] >= '0' && name[1] <= '9') return name[1] - '0';
    // Word 9 is handled apart from the table because it is no header cell: cell number 9 already
    // belongs to the predefined globals.
    if (name == "data_length") return 9;
    for (const auto& n : header_cell_names())
        if (name == n.name) return n.value;
    return -1;
}

// For indexes 0 to 9 the result is always a name that header_word_index turns back into the same
// index, which keeps disassembled headers readable by the assembler's side.
std::string header_word_name(int index)
{
    if (index == 9) return "data_length";
    for (const auto& n : header_cell_names())
        if (n.value == index) return n.name;
    return "h" + std::to_string(index);
}

}  // namespace qasm
