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
// the name does not count as the file.
std::FILE* qor_open_file(char* name);

// The eight spellings tried on disk, in order (empty when one does not fit).
std::vector<std::string> lookup_spellings(const std::string& name);

// Closes the lookup log (tests).
void lookup_reset();
