// qasm: assembles qasm source into a compiled program file, or disassembles
// a compiled program back into source. See docs/qasm.md.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assembler.h"
#include "disassembler.h"
#include "qorfile.h"

namespace {

// Caps only what is printed; the remaining errors are still counted in the closing line.
constexpr int kMaxReported = 20;

const char* const kUsage =
    "usage: qasm SRC.qasm [-o OUT.qor] [-l LISTING] [--depfile FILE]\n"
    "       qasm --disasm IN.qor [-o OUT.qasm]\n"
    "       qasm --help | --version\n"
    "\n"
    "Assembles qasm source into a compiled program file (default output: the\n"
    "source name with .qor), or with --disasm turns a compiled program back into\n"
    "source that reassembles to the same file (standard output without -o).\n"
    "-l writes a listing: each statement's first code cell, its cells and its\n"
    "source line. Named OUT.qor.lst and left beside the program, it lets the\n"
    "run-time name the source line of a run-time error. The disassembly ends\n"
    "each instruction with its cell number as a comment.\n"
    "--depfile writes a make-style dependency line for build systems.\n"
    "Errors are reported as file:line: message; the exit status is then 1.\n"
    "The language is described in docs/qasm.md.\n";

// Returns 2 so that scripts can tell a wrong command line from a failed run, which gives 1.
int usage_error(const std::string& message)
{
    std::fprintf(stderr, "qasm: %s\n%s", message.c_str(), kUsage);
    return 2;
}

std::string escape_make(const std::string& path)
{
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#') out.push_back('\\');
        if (c == '$') out.push_back('$');
        out.push_back(c);
    }
    return out;
}

// Returns the process exit status. The program is written first, then the listing, then the
// dependency file, and the first failure stops the rest; files already written stay in place. When
// assembly fails, nothing is written.
int assemble(const std::string& input, std::string output, const std::string& depfile, const std::string& listing)
{
    if (output.empty()) {
        // The dot counts as an extension only when it comes after the last slash. src/game.qasm
        // becomes src/game.qor, while dir.v1/prog has its dot in the directory part and becomes
        // dir.v1/prog.qor.
        const auto dot = input.rfind('.');
        const auto slash = input.rfind('/');
        output = (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? input.substr(0, dot) : input) +
                 ".qor";
    }
    const qasm::Assembly a = qasm::assemble_file(input);
    if (!a.ok) {
        int n = 0;
        for (const auto& e : a.errors) {
            // With 25 errors, the first 20 are printed; the 21st pass prints "5 more errors" and
            // leaves the loop.
            if (++n > kMaxReported) {
                std::fprintf(stderr, "qasm: %zu more errors\n", a.errors.size() - kMaxReported);
                break;
            }
            std::fprintf(stderr, "%s\n", e.str().c_str());
        }
        return 1;
    }
    if (!qasm::write_binary_file(output, qasm::write_program_file(a.file))) {
        std::fprintf(stderr, "%s: cannot write the file\n", output.c_str());
        return 1;
    }
    if (!listing.empty()) {
        const std::string text = qasm::listing_text(a);
        if (!qasm::write_binary_file(listing, std::vector<uint8_t>(text.begin(), text.end()))) {
            std::fprintf(stderr, "%s: cannot write the file\n", listing.c_str());
            return 1;
        }
    }
    if (!depfile.empty()) {
        // One rule with the program as target and every entry of the assembly's source list as a
        // prerequisite, so a change to one of them makes the build system run qasm again.
        std::string line = escape_make(output) + ":";
        for (const auto& s : a.sources) line += " " + escape_make(s);
        line += "\n";
        if (!qasm::write_binary_file(depfile, std::vector<uint8_t>(line.begin(), line.end()))) {
            std::fprintf(stderr, "%s: cannot write the file\n", depfile.c_str());
            return 1;
        }
    }
    return 0;
}

// Returns the exit status. Both reading and decoding problems are reported under the input's name,
// and no output is produced unless the whole disassembly succeeded.
int disassemble(const std::string& input, const std::string& output)
{
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!qasm::read_binary_file(input, &bytes, &reason)) {
        std::fprintf(stderr, "%s: %s\n", input.c_str(), reason.c_str());
        return 1;
    }
    const qasm::Disassembly d = qasm::disassemble(bytes, input);
    if (!d.ok) {
        std::fprintf(stderr, "%s: %s\n", input.c_str(), d.error.c_str());
        return 1;
    }
    // Only the source text goes to standard output, since messages use stderr, so the result can
    // be piped or redirected.
    if (output.empty()) {
        std::fwrite(d.text.data(), 1, d.text.size(), stdout);
        // Output to stdout may still sit in the buffer; flushing here lets a failure at that
        // point, such as a full disk, reach the exit status.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!qasm::write_binary_file(output, std::vector<uint8_t>(d.text.begin(), d.text.end()))) {
        std::fprintf(stderr, "%s: cannot write the file\n", output.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// Arguments are handled strictly left to right, and --help and --version act as soon as they are
// met. A bad option before --help therefore still ends in a usage error, while one after it is not
// looked at.
int main(int argc, char** argv)
{
    std::string input, output, depfile, listing;
    bool disasm = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("qasm (qora) %s\n", QORA_VERSION);
            return 0;
        }
        if (arg == "--disasm" || arg == "-d") {
            disasm = true;
        } else if (arg == "-o" || arg == "--depfile" || arg == "-l") {
            // The next argument is taken as the file name even if it begins with a dash, and a
            // repeated option replaces the earlier value.
            if (i + 1 >= argc) return usage_error(arg + " needs a file name");
            (arg == "-o" ? output : arg == "-l" ? listing : depfile) = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            // A lone dash lands here too, so it cannot stand for standard input.
            return usage_error("unknown option " + arg);
        } else if (input.empty()) {
            // An empty string means "not given yet" for all four paths, so an empty argument does
            // not count as an input file.
            input = arg;
        } else {
            return usage_error("more than one input file");
        }
    }
    if (input.empty()) return usage_error("no input file");
    // Checked after the loop so that the order of the options does not matter: -l before or after
    // --disasm is refused alike.
    if (disasm && (!depfile.empty() || !listing.empty())) return usage_error("--depfile and -l are for assembling");
    return disasm ? disassemble(input, output) : assemble(input, output, depfile, listing);
}
