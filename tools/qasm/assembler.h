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
    // "file:line: message", or "file: message" for the file as a whole.
    std::string str() const
    {
        return line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message;
    }
};

// One statement that produced code or data: where it lies and where it
// was written.
struct ListingEntry {
    int32_t cell = 0;     // first cell
    int32_t size = 0;     // cells
    std::string file;
    int line = 0;
};

struct Assembly {
    bool ok = false;
    ProgramFile file;                        // ready for write_program_file
    std::vector<int32_t> cells;              // the image 0..code_end-1 (0..8 = h0..h8)
    std::vector<Diagnostic> errors;
    std::vector<std::string> sources;        // every file read, the main one first
    std::map<std::string, int64_t> symbols;  // global names: variables, labels, constants, process types
    std::map<std::string, int32_t> entries;  // process and function code starts
    std::vector<ListingEntry> listing;       // in cell order
};

// The listing file: comment lines start with '#'; every other line is
// "CELL<tab>SIZE<tab>CELLS<tab>FILE:LINE", CELL and SIZE in decimal, CELLS
// the statement's cells in hexadecimal. The run-time reads it to name the
// source line of a run-time error.
std::string listing_text(const Assembly& a);

// Reads a source file by path; false when it cannot be read.
using SourceReader = std::function<bool(const std::string& path, std::string* text)>;

bool read_text_file(const std::string& path, std::string* text);

// Assembles the file at `path` (includes relative to it).
Assembly assemble_file(const std::string& path, const SourceReader& reader = read_text_file);
// Assembles `text`, reported as `name`; includes are read relative to `name`.
Assembly assemble_source(const std::string& text, const std::string& name,
                         const SourceReader& reader = read_text_file);

}  // namespace qasm
