// qpack: makes a pack file holding resource files for one to three compiled
// programs, and lists a pack file's keys and members.
//
//   qpack -o OUT.dat --program GAME.qor [--program OTHER.qor] FILE...
//   qpack --list FILE.dat
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../common/tool.h"
#include "files/dos_names.h"
#include "files/packfile.h"
#include "files/readfile.h"

namespace {

// Gathers an output name, program keys and member paths from the command line and passes them to
// write_packfile in one call, or prints the keys and directory of an existing pack file. Inputs
// are checked while the arguments are read, so a bad one ends the run before any output is
// written. Exit status 2 stands for a wrong command line and 1 for a file that could not be used
// or written.
const char* const kUsage =
    "usage: qpack -o OUT.dat --program GAME.qor [--program OTHER.qor] FILE...\n"
    "       qpack --list FILE.dat\n"
    "       qpack --help | --version\n"
    "\n"
    "Makes a pack file holding FILE... for one to three compiled programs (each\n"
    "--program adds the key of one), or lists a pack file's keys and members.\n"
    "A game finds its pack file by itself at start (see README.md).\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// Reports an input that cannot be used; false when it is fine.
bool unusable(const std::string& path)
{
    // The message is printed here, so callers only have to return 1 when the result is true.
    const std::string why = tool::unreadable_reason(path);
    if (why.empty()) return false;
    std::fprintf(stderr, "qpack: %s: %s\n", path.c_str(), why.c_str());
    return true;
}


int list(const char* path)
{
    std::vector<uint8_t> bytes;
    if (unusable(path)) return 1;
    if (read_file_range(path, &bytes) != ReadResult::ok) {
        std::fprintf(stderr, "qpack: %s: cannot be read\n", path);
        return 1;
    }
    PackHeader header;
    std::vector<PackEntry> dir;
    // The order matters: the directory is parsed only once the header has been accepted, because
    // its entry count comes from the header and its bytes start right behind it.
    if (parse_pack_header(bytes.data(), bytes.size(), &header) != 0 ||
        parse_pack_directory(bytes.data() + pack_header_size, bytes.size() - pack_header_size, header.count, &dir) != 0) {
        std::fprintf(stderr, "qpack: %s: not a pack file, or its directory is damaged\n", path);
        return 1;
    }
    std::printf("keys:");
    for (const uint32_t k : header.keys) std::printf(" %08x", k);
    std::printf("\nmembers: %d\n", header.count);
    // An entry whose name is empty is still listed, as "(withdrawn)", so the number of lines
    // agrees with the directory.
    for (const PackEntry& e : dir)
        std::printf("%-16s offset %d compressed %d length %d\n", e.name[0] ? e.name : "(withdrawn)", e.offset,
                    e.compressed, e.length);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return tool::print_version("qpack");
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0) return list(argv[2]);
    std::string out;
    std::vector<uint32_t> keys;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Both options take a value, and this test guards the argv[++i] below from running past
        // the last argument.
        if ((arg == "-o" || arg == "--program") && i + 1 >= argc) return usage();
        if (arg == "-o") {
            // A repeated -o replaces the earlier name, whereas each --program adds a key.
            out = argv[++i];
        } else if (arg == "--program") {
            const char* program = argv[++i];
            std::vector<uint8_t> bytes;
            uint32_t key = 0;
            if (unusable(program)) return 1;
            if (read_file_range(program, &bytes) != ReadResult::ok ||
                program_key_of_file(bytes.data(), bytes.size(), &key) != 0) {
                std::fprintf(stderr, "qpack: %s: not a compiled program\n", program);
                return 1;
            }
            keys.push_back(key);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage();
        } else {
            if (unusable(arg)) return 1;
            files.push_back(arg);
        }
    }
    if (out.empty() || keys.empty() || files.empty()) return usage();
    // Counted after the loop, so every program has been read by then; a fourth one is refused
    // before write_packfile runs.
    if (keys.size() > 3) {
        std::fprintf(stderr, "qpack: a pack file has room for three programs at most\n");
        return 2;
    }
    const std::string err = write_packfile(out, keys, files);
    if (!err.empty()) {
        std::fprintf(stderr, "qpack: %s\n", err.c_str());
        // A failed write may leave a partial file, which is removed so that it cannot pass for a
        // finished pack.
        std::remove(out.c_str());
        return 1;
    }
    return 0;
}
