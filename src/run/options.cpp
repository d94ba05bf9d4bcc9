/*
 * Parses the options that precede the program file into a RunOptions. Each argument is looked up
 * in a table whose kind decides how its value is checked, and store then puts the value into its
 * field. Rules that involve two options are tested after the loop, so the order in which they are
 * given does not matter.
 */
#include "run/options.h"

#include <cstring>

#include "lib/strings.h"

RunOptions run_options;

const char* const kRunOptionsUsage =
    "Options (before GAME.qor):\n"
    "  --quiet             leave out the run-time's own trace lines on standard\n"
    "                      output (key set-up, sound decoders, file lookups); the\n"
    "                      game's output, error reports and exit messages stay\n"
    "Any of the following but --seed makes the run deterministic: the\n"
    "game's clock advances one frame's time a frame, no splash, random seed 1,\n"
    "no window or sound device unless SDL_VIDEODRIVER/SDL_AUDIODRIVER ask:\n"
    "  --frames N          run exactly N frames (numbered from 1), then end\n"
    "  --capture DIR       every frame as DIR/000001.png, ... (palettised PNG)\n"
    "  --capture-every K   with --capture: only frames K, 2K, 3K, ...\n"
    "  --hash FILE         a line \"FRAME HASH\" a frame (FNV-1a 64 of the\n"
    "                      pixels and the shown palette)\n"
    "  --input FILE        scripted input by frame: \"12 key down 57\", \"90 quit\"\n"
    "  --record FILE       play in the window; the input is written to FILE in\n"
    "                      the --input form, to be replayed exactly\n"
    "  --seed N            the random generator's start value (0..4294967295)\n";

bool RunOptions::deterministic() const
{
    return frames > 0 || !capture_folder.empty() || !hash_file.empty() || !input_file.empty() ||
           !record_file.empty();
}

// A recorded session is deterministic too, but a person plays it, so --record makes this false
// even together with --frames.
bool RunOptions::unattended() const
{
    return deterministic() && record_file.empty();
}

namespace {

enum class Kind { count, text, seed, flag };

struct OptionInfo {
    const char* name;
    Kind kind;
    // The text completes several messages, so it must read well after "is", "needs a value:" and
    // "not".
    const char* wanted;   // what a bad value is told it should be
};

const OptionInfo kOptions[] = {
    {"--frames", Kind::count, "a number of frames from 1 to 2147483647"},
    {"--capture", Kind::text, "a folder"},
    {"--capture-every", Kind::count, "a number of frames from 1 to 2147483647"},
    {"--hash", Kind::text, "a file name"},
    {"--input", Kind::text, "a file name"},
    {"--record", Kind::text, "a file name"},
    {"--seed", Kind::seed, "a whole number from -2147483648 to 4294967295"},
    {"--quiet", Kind::flag, "given without a value"},
};

// The last branch takes every name not tested above it. A new table entry needs its own branch
// here, or its number would become the seed.
void store(const char* name, const char* value, int64_t number, RunOptions* out)
{
    const std::string n = name;
    if (n == "--frames") out->frames = number;
    else if (n == "--capture") out->capture_folder = value;
    else if (n == "--capture-every") out->capture_every = number;
    else if (n == "--hash") out->hash_file = value;
    else if (n == "--input") out->input_file = value;
    else if (n == "--record") out->record_file = value;
    else if (n == "--quiet") out->quiet = true;
    else {
        out->seed_given = true;
        // Negative seeds wrap modulo 2^32: -1 is stored as 4294967295.
        out->seed = static_cast<uint32_t>(number);
    }
}

}  // namespace

int parse_run_options(int count, char** args, RunOptions* out, std::string* error)
{
    bool every_given = false;
    int i = 1;
    for (; i < count; ++i) {
        const char* arg = args[i];
        // The "--" itself is skipped, so the index returned is that of the argument after it, even
        // if that one looks like an option.
        if (std::strcmp(arg, "--") == 0) {
            ++i;
            break;
        }
        const char* eq = std::strchr(arg, '=');
        // For "--frames=10" the length is 8. Comparing length as well as characters keeps
        // "--capture-every" from matching "--capture".
        const size_t name_len = eq ? static_cast<size_t>(eq - arg) : std::strlen(arg);
        const OptionInfo* option = nullptr;
        for (const OptionInfo& o : kOptions)
            if (std::strlen(o.name) == name_len && std::strncmp(arg, o.name, name_len) == 0) option = &o;
        // An unlisted name ends the options without an error, even when it starts with dashes; the
        // caller gets its index.
        if (!option) break;
        const char* value = eq ? eq + 1 : nullptr;
        if (option->kind == Kind::flag) {
            if (value) {
                *error = std::string(option->name) + " is " + option->wanted;
                return -1;
            }
            store(option->name, "", 0, out);
            continue;
        }
        if (!value) {
            if (i + 1 >= count) {
                *error = std::string(option->name) + " needs a value: " + option->wanted;
                return -1;
            }
            // The next argument is taken whatever it looks like: "--capture --quiet" names a
            // folder "--quiet".
            value = args[++i];
        }
        int64_t number = 0;
        bool good = true;
        switch (option->kind) {
        case Kind::count: good = parse_whole_number(value, 1, 0x7FFFFFFF, &number); break;
        case Kind::seed: good = parse_whole_number(value, -0x80000000LL, 0xFFFFFFFFLL, &number); break;
        // Refusing an empty text, as in "--hash=", lets an empty field mean that the option was
        // not given.
        case Kind::text: good = *value != 0; break;
        case Kind::flag: break;
        }
        if (!good) {
            *error = std::string(option->name) + " '" + value + "': not " + option->wanted;
            return -1;
        }
        if (std::strcmp(option->name, "--capture-every") == 0) every_given = true;
        // A repeated option overwrites its earlier value. Fields stored before a later error stay
        // set when -1 is returned.
        store(option->name, value, number, out);
    }
    if (every_given && out->capture_folder.empty()) {
        *error = "--capture-every needs --capture DIR";
        return -1;
    }
    if (!out->input_file.empty() && !out->record_file.empty()) {
        *error = "--input and --record cannot be used together (a recorded session is played by a person)";
        return -1;
    }
    // For "qora --frames 10 GAME.qor" this is 3; when only options were given it equals count.
    return i;
}
