// The names qasm knows without a declaration: the program header cells, the
// predefined global cells and records, and the reserved cells of a process
// block. All numbers come from the run-time's layout table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qasm {

struct FixedName {
    const char* name;
    int32_t value;
    int32_t cells;   // cells the name covers (records: the whole record area)
};

// Header cells 0..8 (program_kind .. code_end).
const std::vector<FixedName>& header_cell_names();
// Predefined globals 9..1596, records first cell with their extent.
const std::vector<FixedName>& predefined_names();
// Reserved process cells 0..38 (offsets in a block).
const std::vector<FixedName>& reserved_local_names();

// Name of a predefined cell as `name` or `name+N`; empty when the cell has
// no name (the unused cells).
std::string predefined_cell_name(int32_t cell);
// Name of reserved local cell `offset` (0..38), or nullptr.
const char* reserved_local_name(int32_t offset);

// Header word index for `.header` (h0..h9 and the cell names), or -1.
int header_word_index(const std::string& name);
// Preferred name of header word `index` in disassembly ("h4" for unnamed words).
std::string header_word_name(int index);

}  // namespace qasm
