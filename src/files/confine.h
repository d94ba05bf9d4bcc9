// The game's tree: the folder it was started from (or its bundle's
// resources folder) and everything below it. Every path a game names is
// resolved inside it (".", "..", and symbolic links followed as the system
// would follow them); a path that leaves it is refused, with one line on
// standard error, and the built-in gives its not-found or refusal answer.
// QORA_FILES=anywhere turns the confinement off. Files the user names on the
// command line (the program itself) are the user's choice and are not
// checked.
#pragma once

#include <string>

// Makes `folder` (resolved to its real path) the game's root. An empty
// folder, or QORA_FILES=anywhere in the environment, leaves every path
// allowed.
void set_game_root(const std::string& folder);
// The root's real path, or "" when paths are not confined.
const std::string& game_root();

// The real path `path` names: relative paths start at the working
// directory, symbolic links are followed (also dangling ones, to where they
// point), and the components past the last one that exists are taken by
// their text. Empty when a link loop (more than 40 links) is met.
std::string resolve_game_path(const std::string& path);

// True when the path lies inside the root (or paths are not confined).
// Otherwise prints "qora: PATH: outside the game's folder ROOT; refused"
// on standard error and answers false.
bool game_path_ok(const std::string& path);
// The same test without the line, for a lookup that tries several
// spellings and reports once.
bool game_path_inside(const std::string& path);
// The line of game_path_ok, for a caller that tested silently.
void report_outside(const std::string& path);

// No root (tests).
void confine_reset();
