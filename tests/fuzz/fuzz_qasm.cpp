// Fuzz target: the assembler's two parsers of outside data. The input is
// disassembled as a compiled program file and, as text, assembled as a
// source; neither may crash, and whatever disassembles must reassemble (the
// disassembler checks its own output).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "assembler.h"
#include "disassembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16) return 0;
    const std::vector<uint8_t> bytes(data, data + size);
    if (qasm::disassemble(bytes, "input.qor").ok) fuzz_reached();
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Includes are refused: the fuzzer must not read files.
    if (qasm::assemble_source(text, "input.qasm", [](const std::string&, std::string*) { return false; }).ok)
        fuzz_reached();
    return 0;
}
