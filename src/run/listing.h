// The source lines of a program, from the listing qasm writes (qasm -l):
// when GAME.qor.lst lies beside GAME.qor, error reports name the source
// file and line of the instruction that failed.
#pragma once

#include <cstdint>
#include <string>

// Reads `program` + ".lst" when there is one and installs the lookup;
// returns whether a listing was read. A damaged line is skipped.
bool load_listing(const std::string& program);

// "file:line" of the statement whose cells hold `cell`, or null.
const char* listing_source(int32_t cell);

void listing_reset();
