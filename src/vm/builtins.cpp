/*
 * Expands the built-in list twice into parallel name tables, both indexed by code, and searches
 * them to turn a name back into its code.
 */
#include "vm/builtins.h"

#include <cstring>

// The expansion drops the code and relies on list order, so an entry's position is its index.
const char* const fname[kBuiltinCount] = {
#define X(code, name, id) name,
    BUILTIN_LIST(X)
#undef X
};

namespace {

// The handler identifiers as text; they differ from the language names only where those contain a
// slash.
constexpr const char* short_names[kBuiltinCount] = {
#define X(code, name, id) #id,
    BUILTIN_LIST(X)
#undef X
};

}  // namespace

int builtin_code(const char* name)
{
    // Compares both spellings at each code, so "load_map/pcx" and "load_map" both give 73.
    for (int i = 0; i < kBuiltinCount; ++i)
        if (std::strcmp(fname[i], name) == 0 || std::strcmp(short_names[i], name) == 0) return i;
    return -1;
}
