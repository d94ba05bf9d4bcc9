/*
 * Turns the list's text into an FpgList, one line at a time: split cuts a line into words, then
 * parse_list handles a palette line itself or passes the words to parse_entry. Helpers report a
 * fault as a non-empty string, and the first one ends the parse with its line number. The set of
 * codes lives across lines to catch repeats, and *out is assigned only once the whole list has
 * passed.
 */
#include "fpglist.h"

#include <cstdlib>
#include <set>
#include <sstream>

namespace qgfx {
namespace {

// Splits a line into words; a word in double quotes may hold spaces and
// keeps its quotes so that the caller can tell a name from a file.
std::string split(const std::string& line, std::vector<std::string>* words)
{
    for (size_t i = 0; i < line.size();) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
        } else if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) return "name without its closing quote";
            words->push_back(line.substr(i, end + 1 - i));
            i = end + 1;
        } else {
            // A quote inside a word does not end it; only one at the start of a word opens a name.
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
            words->push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return {};
}

bool to_int(const std::string& s, long lo, long hi, int* out)
{
    // Seven characters fit every bound used here and keep strtol far from overflow.
    if (s.empty() || s.size() > 7) return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (*end != 0 || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

std::string parse_point(const std::string& word, Point* p)
{
    if (word == "-") {
        *p = {0xFFFF, 0xFFFF};
        return {};
    }
    // Only the first comma splits, so 1,2,3 fails on "2,3". Masking to 16 bits makes -1 and 65535
    // the same, so -1,-1 equals an unset point.
    const size_t comma = word.find(',');
    int x = 0, y = 0;
    if (comma == std::string::npos || !to_int(word.substr(0, comma), -32768, 65535, &x) ||
        !to_int(word.substr(comma + 1), -32768, 65535, &y))
        return "control point " + word + " is not X,Y (or - for an unset point)";
    *p = {x & 0xFFFF, y & 0xFFFF};
    return {};
}

// For example, 12 hero.png "Hero" 10,20 - gives code 12, the name Hero and two points, the second
// unset. A quoted word after the first point is refused as a bad point.
std::string parse_entry(const std::vector<std::string>& words, std::set<int>* codes, ListEntry* e)
{
    if (!to_int(words[0], 1, 999, &e->code)) return "graphic code " + words[0] + " is not 1..999";
    if (!codes->insert(e->code).second) return "graphic code " + words[0] + " is listed twice";
    if (words.size() < 2 || words[1][0] == '"') return "graphic code " + words[0] + " has no file";
    e->file = words[1];
    size_t next = 2;
    if (next < words.size() && words[next][0] == '"') {
        // Drops both quotes; split has made sure the closing one is there, so the size is at least
        // 2.
        e->name = words[next].substr(1, words[next].size() - 2);
        if (e->name.size() > 32) return "name longer than 32 bytes";
        ++next;
    }
    for (; next < words.size(); ++next) {
        Point p;
        if (std::string why = parse_point(words[next], &p); !why.empty()) return why;
        e->points.push_back(p);
    }
    return {};
}

}  // namespace

std::string parse_list(const std::string& text, FpgList* out, int* line_at)
{
    *line_at = 0;
    FpgList list;
    std::set<int> codes;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::vector<std::string> words;
        std::string why = split(line, &words);
        if (why.empty() && (words.empty() || words[0][0] == '#')) continue;
        if (why.empty() && words[0] == "palette") {
            if (words.size() != 2 || words[1][0] == '"') why = "palette needs one file";
            else if (!list.palette_file.empty()) why = "a second palette line";
            // Set after the check above, which needs the value from an earlier palette line to
            // notice a second one.
            list.palette_file = words.size() > 1 ? words[1] : "";
            list.palette_line = number;
        } else if (why.empty()) {
            ListEntry e;
            e.line = number;
            why = parse_entry(words, &codes, &e);
            list.entries.push_back(std::move(e));
        }
        if (!why.empty()) {
            *line_at = number;
            return why;
        }
    }
    // *line_at is still 0 here, which marks a fault of the whole list.
    if (list.entries.empty()) return "the list names no graphic";
    *out = std::move(list);
    return {};
}

}  // namespace qgfx
