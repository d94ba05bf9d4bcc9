// The list file of `qgfx fpg`: which PNG files go into a collection, under
// which codes, names and control points. One graphic per line:
//
//   # comment (a line starting with #; blank lines are ignored too)
//   palette FILE                 optional: the collection's palette
//   CODE FILE ["NAME"] [POINT...]
//
// CODE is 1..999, each at most once; NAME is in double quotes, at most 32
// bytes, no quote inside; a POINT is X,Y (each -32768..65535, stored as 16
// bits) or - for an unset point. Files are relative to the list's folder.
#pragma once

#include <string>
#include <vector>

#include "gfxfiles.h"

namespace qgfx {

struct ListEntry {
    int line = 0;
    int code = 0;
    std::string file;
    std::string name;
    std::vector<Point> points;
};

struct FpgList {
    std::string palette_file;  // empty: the first graphic's palette
    int palette_line = 0;
    std::vector<ListEntry> entries;
};

// Parses the list's text; on failure returns the reason, with the number of
// the line at fault in *line (0 when the fault is the whole list).
std::string parse_list(const std::string& text, FpgList* out, int* line);

}  // namespace qgfx
