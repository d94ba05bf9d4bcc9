// Finding a game's file by the name it was written with: the name as given
// and seven other spellings (with the extension as a directory, upper and
// lower case, the last component alone), then the data archive.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Opens the file read-only, or null when it is found nowhere. "\" in the
// name becomes "/" in place. Names longer than 144 characters, and the
// spellings that do not fit 144 characters, are not found. A directory of
// the name does not count as the file, nor does anything else that is not a
// regular file. An archive member claiming more than `limit` bytes is not
// read: the answer is null with *too_large set (a caller that would refuse
// the file for its size need not inflate it first).
std::FILE* qor_open_file(char* name, uint64_t limit = UINT64_MAX, bool* too_large = nullptr);

// Which places a lookup searched besides the working directory.
enum class Searched { folder_only, folder_and_archive, pack_folder_and_archive };

// One line on standard error for a game file that was not found: the name
// as the game gave it and the places looked in ("the folder F" always, then
// the pack file and the data archive when they exist and were searched).
// The built-in's own error report follows it.
void report_not_found(const std::string& name, Searched searched);

// The eight spellings tried on disk, in order (empty when one does not fit).
std::vector<std::string> lookup_spellings(const std::string& name);

// Closes the lookup log (tests).
void lookup_reset();
