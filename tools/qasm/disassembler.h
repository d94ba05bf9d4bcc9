// Turns a compiled program file back into qasm source that reassembles to
// the same program (docs/qasm.md, "Disassembly").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qasm {

struct Disassembly {
    bool ok = false;
    std::string text;    // the source
    std::string error;   // why it failed
    bool same_stream = true;   // re-compression gives the file's own zlib stream
};

// `name` is used in the output's first comment and in messages.
Disassembly disassemble(const std::vector<uint8_t>& bytes, const std::string& name);

}  // namespace qasm
