// The run-time's own command-line options, given before the program file:
// the deterministic runs for testing games (a fixed number of frames, the
// captured pictures, the frame hashes, scripted input, a recorded session)
// and the random seed. Everything after the program file is the game's.
#pragma once

#include <cstdint>
#include <string>

struct RunOptions {
    int64_t frames = 0;            // --frames N: run exactly N frames; 0 = until the game ends
    std::string capture_folder;    // --capture DIR: every kept frame as DIR/000001.png, ...
    int64_t capture_every = 1;     // --capture-every K: keep the frames numbered K, 2K, 3K, ...
    std::string hash_file;         // --hash FILE: "FRAME HASH" a line, every frame
    std::string input_file;        // --input FILE: scripted input
    std::string record_file;       // --record FILE: the session's input, in the script's form
    bool seed_given = false;       // --seed N
    uint32_t seed = 1;             // the random generator's start in deterministic runs
    bool quiet = false;            // --quiet: no run-time trace lines on standard output

    // Any of --frames, --capture, --hash, --input, --record: the game's
    // clock is the frame clock and the random generator starts from `seed`.
    bool deterministic() const;
    // Deterministic and nobody playing: no waiting, no window, no sound
    // device unless the user asks for them (everything but --record).
    bool unattended() const;
};

// The options of this run (filled by the start-up, read by the run layer).
extern RunOptions run_options;

// Reads the options at args[1..]. Returns the index of the first argument
// that is not one of them (the program file; `count` when none is left), or
// -1 with the reason in `error` for a bad value. "--" ends the options.
// Arguments that look like options but are not ones of these are left for
// the program file, as before.
int parse_run_options(int count, char** args, RunOptions* out, std::string* error);

// The option lines of `qora --help`.
extern const char* const kRunOptionsUsage;
