// Assembles qasm source text into a compiled program file (docs/qasm.md).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "qorfile.h"

namespace qasm {

struct Diagnostic {
    std::string file;
    int line = 0;
    std::string message;
    std::string str() const { return file + ":" + std::to_string(line) + ": " + message; }
};

struct Assembly {
    bool ok = false;
    ProgramFile file;                        // ready for write_program_file
    std::vector<int32_t> cells;              // the image 0..code_end-1 (0..8 = h0..h8)
    std::vector<Diagnostic> errors;
    std::vector<std::string> sources;        // every file read, the main one first
    std::map<std::string, int64_t> symbols;  // global names: variables, labels, constants, process types
    std::map<std::string, int32_t> entries;  // process and function code starts
};

// Reads a source file by path; false when it cannot be read.
using SourceReader = std::function<bool(const std::string& path, std::string* text)>;

bool read_text_file(const std::string& path, std::string* text);

// Assembles the file at `path` (includes relative to it).
Assembly assemble_file(const std::string& path, const SourceReader& reader = read_text_file);
// Assembles `text`, reported as `name`; includes are read relative to `name`.
Assembly assemble_source(const std::string& text, const std::string& name,
                         const SourceReader& reader = read_text_file);

}  // namespace qasm
