// qora-bundle: copies the qora run-time and appends a compiled program, its
// data archive (a zip file, may be left out) and the trailer, so the game
// ships as one file that runs when started by name.
//
//   qora-bundle GAME.qor [ARCHIVE.zip] -o OUT [--runtime PATH]
//
// The trailer is A (program bytes) and B (archive bytes) as unsigned 32-bit
// little-endian words, then "DX". Without --runtime the run-time is the file
// "qora" in qora-bundle's own directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../common/tool.h"
#include "files/dos_names.h"
#include "files/packfile.h"
#include "files/readfile.h"

namespace {

// Checks the arguments, then loads the run-time, the program and the optional archive completely
// into memory and tests each one before the output file is opened, so a rejected input leaves an
// existing OUT as it was. The trailer is built from the loaded sizes, and the four parts are
// written one after another. A wrong command line ends with status 2, a failed check or write with
// 1.
const char* const kUsage =
    "usage: qora-bundle GAME.qor [ARCHIVE.zip] -o OUT [--runtime PATH]\n"
    "       qora-bundle --help | --version\n"
    "\n"
    "Writes OUT: a copy of the run-time (the qora beside qora-bundle, or PATH)\n"
    "followed by the compiled program GAME.qor, the zip archive of its data\n"
    "files (optional) and a trailer. OUT runs the game when started by name;\n"
    "started without arguments it first changes into the folder \"resources\"\n"
    "of the working directory, when there is one.\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}


// The link text from readlink has no terminating zero, so the path is built from the returned
// length. For "/opt/bin/qora-bundle" the result is "/opt/bin"; for a program directly in "/" it is
// empty, which still gives "/qora" once the caller appends the name.
std::string own_directory()
{
    std::vector<char> buf(4096);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return ".";
    std::string path(buf.data(), static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

uint32_t get32(const uint8_t* p)
{
    // The top byte is widened to unsigned before the shift, since 128 or more shifted by 24 would
    // not fit a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void put32(std::vector<uint8_t>* out, uint32_t v)
{
    // Lowest byte first, the order get32 reads: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool is_zip(const std::vector<uint8_t>& b)
{
    // An archive with entries starts with a local file header (3, 4); an empty one consists of
    // just the end record (5, 6), which takes at least 22 bytes.
    return b.size() >= 22 && b[0] == 'P' && b[1] == 'K' && ((b[2] == 3 && b[3] == 4) || (b[2] == 5 && b[3] == 6));
}

bool carries_program(const std::vector<uint8_t>& b)
{
    // The trailer is 4 + 4 + 2 = 10 bytes, so the program length starts 10 bytes before the end.
    // The size test must come first, or the subtractions would wrap on a short file.
    return b.size() >= 10 && b[b.size() - 2] == 'D' && b[b.size() - 1] == 'X' && get32(&b[b.size() - 10]) != 0;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "qora-bundle: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> inputs;
    std::string out, runtime;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") return tool::print_version("qora-bundle");
        // Both options take a value, so this test keeps the argv[++i] below inside the argument
        // list.
        if ((arg == "-o" || arg == "--runtime") && i + 1 >= argc) return usage();
        if (arg == "-o") out = argv[++i];
        else if (arg == "--runtime") runtime = argv[++i];
        else if (arg.size() > 1 && arg[0] == '-') return usage();
        else inputs.push_back(arg);
    }
    if (out.empty() || inputs.empty() || inputs.size() > 2) return usage();
    if (runtime.empty()) runtime = own_directory() + "/qora";

    std::vector<uint8_t> exe, program, archive;
    for (const std::string& input : inputs) {
        const std::string why = tool::unreadable_reason(input);
        if (!why.empty()) return fail(input + ": " + why);
    }
    if (const std::string why = tool::unreadable_reason(runtime); !why.empty())
        return fail(runtime + ": " + why + " (give the run-time with --runtime PATH)");
    if (read_file_range(runtime, &exe) != ReadResult::ok)
        return fail(runtime + ": cannot read the run-time (give it with --runtime PATH)");
    if (carries_program(exe)) return fail(runtime + ": already carries a program");
    // Required by the call below, but only the return value matters here: 0 means the program was
    // accepted.
    uint32_t key = 0;
    if (read_file_range(inputs[0], &program) != ReadResult::ok ||
        program_key_of_file(program.data(), program.size(), &key) != 0)
        return fail(inputs[0] + ": not a compiled program");
    if (inputs.size() == 2 && (read_file_range(inputs[1], &archive) != ReadResult::ok || !is_zip(archive)))
        return fail(inputs[1] + ": not a zip archive");
    // The trailer holds 32-bit lengths; a larger size would be cut by the casts below.
    if (program.size() > UINT32_MAX || archive.size() > UINT32_MAX) return fail("the program or the archive is too large");

    std::vector<uint8_t> trailer;
    put32(&trailer, static_cast<uint32_t>(program.size()));
    put32(&trailer, static_cast<uint32_t>(archive.size()));
    trailer.push_back('D');
    trailer.push_back('X');
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) return fail(out + ": cannot be created");
    bool ok = true;
    // Without an archive its part is empty: zero bytes written equals its size, so ok stays true.
    for (const auto* part : {&exe, &program, &archive, &trailer})
        ok = ok && std::fwrite(part->data(), 1, part->size(), f) == part->size();
    // fclose stands first so that it runs even after a failed write; it also reports errors from
    // flushing buffered data.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::remove(out.c_str());
        return fail(out + ": write error");
    }
    chmod(out.c_str(), 0755);
    return 0;
}
