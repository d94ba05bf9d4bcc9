/*
 * Expands the opcode list into a 256-entry table at compile time, so each lookup is one range
 * check and one index.
 */
#include "vm/opcodes.h"

#include <array>

namespace {

struct OpInfo {
    const char* name;
    int length;
};

constexpr std::array<OpInfo, 256> make_table()
{
    std::array<OpInfo, 256> t{};
    for (auto& e : t) e = {nullptr, 1};
// Index 3 of the stringised "op_push" starts the text "push".
#define X(number, id, length) t[number] = {&#id[3], length};
    OPCODE_LIST(X)
#undef X
    return t;
}

constexpr auto op_table = make_table();

}  // namespace

const char* opcode_name(int op)
{
    return op >= 0 && op < 256 ? op_table[op].name : nullptr;
}

int opcode_length(int op)
{
    return op >= 0 && op < 256 ? op_table[op].length : 1;
}
