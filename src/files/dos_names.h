// The DOS-style layer the file built-ins are written against: name splitting
// and completion, the directory listing with a pattern and an entry type,
// and in-place case changes of names. Everything works on plain byte strings
// relative to the current directory; nothing here runs a shell or expands a
// name beyond what the pattern matcher does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <cstddef>
#include <string>
#include <vector>

// Longest file name, pattern and mode string the built-ins and the lookups
// accept (bytes, NUL excluded). Longer ones are refused, never cut short
// into another name.
constexpr std::size_t max_name_len = 144;
constexpr std::size_t max_pattern_len = 254;
constexpr std::size_t max_mode_len = 127;

// Parts of a name: dir up to and including the last "/", the last component
// after it; within the last component the base up to the first "." and the
// extension from that "." (included) to the end.
struct NameParts {
    std::string dir;
    std::string last;
    std::string base;
    std::string ext;                 // with its dot, or empty
    std::string ext_bare() const;    // the extension without its dot
};
NameParts _splitpath(const std::string& name);
// Path completion: the name unchanged.
std::string _fullpath(const std::string& name);

// In-place case changes through the run-time's case tables (a letter of the
// 8-bit character set with an accent becomes its plain capital in upper
// case); other bytes stay.
void strupr(std::string& s);
void strlwr(std::string& s);
std::string upper(std::string s);
std::string lower(std::string s);

// Entry types of the listing.
constexpr int find_files = 0;     // entries that are not directories
constexpr int find_dirs = 16;     // directories, for patterns with "*"

// One listed entry.
struct FindEntry {
    std::string name;
    int attrib;      // 0 or 16
};
// State of a listing between _dos_findfirst and _dos_findnext.
struct FindState {
    std::vector<FindEntry> entries;
    std::size_t next = 0;
};

// Lists the current directory in alphabetical order. Entries starting with
// "." are skipped, except those starting with "..". Type 0: entries that are
// not directories whose lower-cased name matches the lower-cased pattern;
// type 16: every directory, when the pattern contains "*". A pattern with a
// "/" lists nothing, and so does any other type. Returns 0 and fills `out`
// with the first entry, or 1 when nothing is listed.
int _dos_findfirst(const std::string& pattern, int type, FindEntry* out, FindState* state);
// The next entry: 0, or 1 at the end.
int _dos_findnext(FindEntry* out, FindState* state);
// The whole listing at once.
std::vector<FindEntry> dos_list(const std::string& pattern, int type);

// fread and fwrite of a buffer that may be empty (an empty vector's data()
// may be null, which the C library does not accept even for 0 bytes).
inline std::size_t read_bytes(std::FILE* f, void* buffer, std::size_t n)
{
    return n == 0 ? 0 : std::fread(buffer, 1, n, f);
}
inline bool write_bytes(std::FILE* f, const void* buffer, std::size_t n)
{
    return n == 0 || std::fwrite(buffer, 1, n, f) == n;
}
