// The program loader: finds the compiled program (named on the command line
// or appended to the run-time's own executable), sizes and fills the memory
// image, records the header flags, copies the game arguments and hands over
// to the run loop.
//
// Compiled program image (little-endian; offsets from the image start):
//   offset  size  content
//   0       2     not interpreted
//   2       1     kind byte: 0x90 header at 0x2ED0, 0x6A header at 0x25A,
//                 0x73 refused silently, anything else refused
//   H       40    ten signed 32-bit header words h0..h9 (cells 0..9)
//   H+40    rest  zlib stream of h9 bytes, inflated from cell 9 on
//
// Appended form: the executable ends with the image (A bytes), the data
// archive (B bytes), A and B as unsigned 32-bit words, and "DX".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern int32_t demo;             // 1 = demo mode (compiler flag 0x400)

enum class LoadStatus {
    ok,
    refused_silently,   // kind byte 0x73
    unknown_kind,       // "Unknown qor code, aborting"
    not_a_program,      // too short for its header, or program kind above 1
    bad_layout,         // header words that cannot describe a program
    too_big,            // the inflated data does not fit the image
    no_memory,          // memory image or decompression failure (fatal error 1)
};

// Loads an image (from its first byte to the end of the file) into a new
// memory image: steps from the kind byte to the flag bits. `detail` receives
// the cause of every refusal, in words fit to follow the file name.
LoadStatus load_image(const uint8_t* image, size_t size, std::string* detail);

// Copies game arguments into the argument area and sets argc/argv. An
// argument that does not fit is cut at the area's end; arguments after the
// area is full are empty strings. argc counts every argument (at most 10).
void copy_arguments(int count, const char* const* args);

// The whole start: loading, the run loop, the exit. Never returns.
// `qora --help` and `qora --version` answer and exit with status 0 (a
// bundled game passes them to the game instead).
[[noreturn]] void qora_main(int argc, char** argv);
