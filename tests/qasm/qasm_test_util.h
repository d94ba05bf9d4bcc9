// Helpers shared by the qasm tests: assembling text held in the test, with
// include files from an in-memory table.
#pragma once

#include <map>
#include <string>

#include "assembler.h"

namespace qasm_test {

inline qasm::Assembly assemble(const std::string& text, const std::map<std::string, std::string>& files = {})
{
    const qasm::SourceReader reader = [files](const std::string& path, std::string* out) {
        const auto it = files.find(path);
        if (it == files.end()) return false;
        *out = it->second;
        return true;
    };
    return qasm::assemble_source(text, "test.qasm", reader);
}

// The first error as "file:line: message", or "" when there is none.
inline std::string first_error(const qasm::Assembly& a)
{
    return a.errors.empty() ? std::string() : a.errors.front().str();
}

}  // namespace qasm_test
