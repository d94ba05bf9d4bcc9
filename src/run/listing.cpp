/*
 * Loads statement records from a text listing into a vector sorted by cell, then answers lookups
 * by binary search. Loading puts listing_source into the error code's hook, and listing_reset
 * takes it out again.
 */
#include "run/listing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "vm/errors.h"

namespace {

struct Statement {
    int32_t cell = 0;
    int32_t size = 0;
    std::string where;   // file:line
};

std::vector<Statement> statements;   // in cell order

// "CELL<tab>SIZE<tab>CELLS<tab>FILE:LINE"; comment lines start with '#'.
bool parse_line(const std::string& line, Statement* s)
{
    if (line.empty() || line[0] == '#') return false;
    char* end = nullptr;
    const long cell = std::strtol(line.c_str(), &end, 10);
    if (*end != '\t') return false;
    const long size = std::strtol(end + 1, &end, 10);
    // A size above INT32_MAX makes the right side negative, so this one test keeps both casts and
    // the sum of cell and size within 32 bits.
    if (*end != '\t' || cell < 0 || size <= 0 || cell > INT32_MAX - size) return false;
    // The third column is never checked: "10, 2, x, a:7" with tabs between gives cell 10, size 2
    // and "a:7".
    const size_t tab = line.rfind('\t');
    if (tab == std::string::npos || tab + 1 >= line.size()) return false;
    *s = {static_cast<int32_t>(cell), static_cast<int32_t>(size), line.substr(tab + 1)};
    return true;
}

}  // namespace

bool load_listing(const std::string& program)
{
    statements.clear();
    FILE* f = std::fopen((program + ".lst").c_str(), "r");
    if (!f) return false;
    std::string line;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, f)) {
        line += chunk;
        // A line longer than 511 characters arrives in pieces, which are joined before parsing.
        if (line.back() != '\n' && !std::feof(f)) continue;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        Statement s;
        if (parse_line(line, &s)) statements.push_back(std::move(s));
        line.clear();
    }
    std::fclose(f);
    std::stable_sort(statements.begin(), statements.end(),
                     [](const Statement& a, const Statement& b) { return a.cell < b.cell; });
    source_of_cell_hook = listing_source;
    return !statements.empty();
}

const char* listing_source(int32_t cell)
{
    // The last statement starting at or before the cell, if it covers it.
    auto it = std::upper_bound(statements.begin(), statements.end(), cell,
                               [](int32_t c, const Statement& s) { return c < s.cell; });
    if (it == statements.begin()) return nullptr;
    --it;
    // A statement at cell 10 of size 3 covers cells 10 to 12; cell 13 gives null unless another
    // statement starts there. The pointer lasts only until the next load or reset.
    return cell - it->cell < it->size ? it->where.c_str() : nullptr;
}

void listing_reset()
{
    statements.clear();
    source_of_cell_hook = nullptr;
}
