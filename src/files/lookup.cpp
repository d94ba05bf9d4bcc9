/*
 * Opens a game file by trying a fixed list of spellings on disk and then the data archive, and
 * prints the not-found line when a caller asks for it. A lookup records a refused path in a flag
 * that the report uses up, so a report belongs directly after the lookup it describes.
 */
#include "files/lookup.h"

#include <unistd.h>

#include "files/archive.h"
#include "files/confine.h"
#include "files/dos_names.h"
#include "files/packfile.h"
#include "files/readfile.h"
#include "vm/trace.h"

namespace {

std::FILE* fout = nullptr;
// The last lookup was refused for leaving the game's folder (and said so):
// its caller's not-found line is not printed as well.
bool refused_outside = false;

void open_log()
{
    if (fout) return;
    fout = std::fopen("fout.txt", "w");
    if (!fout) fout = std::fopen("fout.txt", "w");
}

}  // namespace

std::vector<std::string> lookup_spellings(const std::string& name)
{
    const NameParts p = _splitpath(name);
    const std::string e = p.ext_bare();
    std::string s2 = e;
    // A name that starts with "/" already brings the separator: "/a/x.fpg" becomes "fpg/a/x.fpg",
    // and "a/x.fpg" becomes "fpg/a/x.fpg" too.
    if (!e.empty() && name[0] != '/') s2 += '/';
    s2 += name;
    std::string s7 = e.empty() ? std::string() : e + '/';
    s7 += p.last;
    std::vector<std::string> out = {name, s2, upper(s2), p.last, upper(p.last), lower(p.last), s7, lower(s7)};
    // Spellings that are too long are emptied, not erased, so positions stay fixed; qor_open_file
    // reads index 7 for its trace line.
    for (std::string& s : out)
        if (s.size() > max_name_len) s.clear();
    return out;
}

std::FILE* qor_open_file(char* name, uint64_t limit, bool* too_large)
{
    open_log();
    // Cleared before the early returns, or an older refusal would silence the report for this
    // lookup.
    refused_outside = false;
    if (!name || !*name) return nullptr;
    for (char* p = name; *p; ++p)
        if (*p == '\\') *p = '/';
    if (!game_path_ok(name)) {
        refused_outside = true;
        return nullptr;
    }
    const std::vector<std::string> tries = lookup_spellings(name);
    if (std::string(name).size() <= max_name_len) {
        for (const std::string& s : tries) {
            // The check above saw only the name as written, so each derived spelling is checked
            // again before it is opened.
            if (s.empty() || !game_path_inside(s)) continue;
            if (std::FILE* f = open_regular_file(s.c_str(), "rb")) return f;
        }
        if (std::FILE* f = memz_open_file(name, limit, too_large)) {
            if (fout) {
                std::fprintf(fout, "memz is %d\n", fileno(f));
                std::fflush(fout);
            }
            return f;
        }
    }
    if (too_large && *too_large) return nullptr;   // found, but the caller could not take it
    trace_line("failed to load %s\n", tries[7].c_str());
    return nullptr;
}

void report_not_found(const std::string& name, Searched searched)
{
    if (refused_outside) {
        refused_outside = false;
        return;
    }
    char folder[4097];
    std::string where = "the folder ";
    where += getcwd(folder, sizeof folder) ? folder : ".";
    if (searched == Searched::pack_folder_and_archive && npackfiles > 0) where += ", the pack file";
    if (searched != Searched::folder_only && (datastartpos != 0 || regular_file_size("data.qor") >= 0))
        where += ", the data archive";
    // Flushed first so that the game's earlier output comes before this line when both streams go
    // to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "qora: %s: not found (looked in %s)\n", name.c_str(), where.c_str());
}

void lookup_reset()
{
    if (fout) std::fclose(fout);
    fout = nullptr;
    refused_outside = false;
}
