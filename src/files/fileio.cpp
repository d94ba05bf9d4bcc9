#include "files/fileio.h"

#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "files/blocks.h"
#include "files/confine.h"
#include "files/dos_names.h"
#include "files/lookup.h"
#include "files/packfile.h"
#include "files/readfile.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/memory.h"
#include "vm/image_strings.h"
#include "vm/trace.h"

using namespace layout;

std::FILE* tabfiles[tabfiles_count] = {};

namespace {

constexpr int32_t dirinfo_names = 1025;
constexpr std::size_t name_slot = 16;

// Field cells of the fileinfo record.
constexpr int32_t fi_full = 0, fi_drive = 37, fi_dir = 38, fi_name = 75, fi_ext = 112;
constexpr int32_t fi_size = 128, fi_day = 129, fi_month = 130, fi_year = 131;
constexpr int32_t fi_hour = 132, fi_min = 133, fi_sec = 134, fi_attrib = 135;

// The stream behind a handle, or null (error 170 reported; the first
// parameter stays as the result).
std::FILE* handle_stream(int32_t h)
{
    if (h >= 1 && h <= 2 * tabfiles_count - 1 && (h & 1) && tabfiles[h / 2]) return tabfiles[h / 2];
    e(170);
    return nullptr;
}

void put_field(int32_t cell, int32_t cells, const std::string& s)
{
    const std::size_t room = static_cast<std::size_t>(cells) * 4;
    uint8_t* p = memb + 4 * (fileinfo + cell);
    std::memset(p, 0, room);
    std::memcpy(p, s.data(), std::min(s.size(), room - 1));
}

// A name without "/" is looked for in the current directory by the
// listing's rule (lower-cased names matched against the lower-cased name,
// so any letter case and patterns find it); a path is taken as it is.
bool find_info_entry(const std::string& name, std::string* found)
{
    if (name.find('/') != std::string::npos) {
        *found = name;
        return game_path_ok(name) && access(name.c_str(), F_OK) == 0;
    }
    for (const FindEntry& f : dos_list(name, find_files)) {
        *found = f.name;
        return true;
    }
    for (const FindEntry& f : dos_list(name, find_dirs)) {
        if (fnmatch(lower(name).c_str(), lower(f.name).c_str(), FNM_PATHNAME) != 0) continue;
        *found = f.name;
        return true;
    }
    // A directory by its exact name (the listing lists directories only for
    // patterns with "*").
    struct stat st;
    if (stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        *found = name;
        return true;
    }
    return false;
}

int64_t units_up(int64_t bytes, int32_t u)
{
    return (bytes + u - 1) / u;
}

// False (nothing created) when the path leaves the game's folder.
bool create_directory(const std::string& path)
{
    if (!game_path_ok(path)) return false;
    trace_line("mkdir %s\n", path.c_str());
    ::mkdir(path.c_str(), 0777);
    return true;
}

}  // namespace

void init_tabfiles()
{
    for (std::FILE*& f : tabfiles) f = nullptr;
    // A write beyond the file-size limit must fail like a full disk (and be
    // undone), not end the run in the middle of rewriting a file.
    std::signal(SIGXFSZ, SIG_IGN);
}

void init_dirinfo()
{
    for (int32_t i = 0; i <= dirinfo_names; ++i) mem[dirinfo + i] = 0;
}

int32_t unit_bytes()
{
    if (mem[unit_size] <= 0) mem[unit_size] = 1;
    return mem[unit_size];
}

bool game_string(int32_t s, std::string* out, std::size_t limit)
{
    uint8_t one[2];
    const StrView v = string_value(s, one);
    out->clear();
    if (static_cast<std::size_t>(v.len) > limit) return false;
    out->assign(reinterpret_cast<const char*>(v.p), static_cast<std::size_t>(v.len));
    return true;
}

void game_slashes(int32_t s)
{
    if (static_cast<uint32_t>(s) <= 255) return;
    const StrView v = string_at(s);
    uint8_t* p = memb + 4 * static_cast<int64_t>(s);
    for (int32_t i = 0; i < v.len; ++i)
        if (p[i] == '\\') p[i] = '/';
}

int fill_fileinfo(const std::string& name)
{
    std::string path;
    struct stat st;
    // A listed name may be a symbolic link that points out of the game's folder.
    if (!find_info_entry(name, &path) || !game_path_ok(path) || stat(path.c_str(), &st) != 0) return 0;
    const bool dir = S_ISDIR(st.st_mode);
    if (!dir && !S_ISREG(st.st_mode)) return 0;
    const NameParts parts = _splitpath(path);
    put_field(fi_full, fi_drive - fi_full, upper(_fullpath(path)));
    mem[fileinfo + fi_drive] = 0;
    put_field(fi_dir, fi_name - fi_dir, parts.dir);
    put_field(fi_name, fi_ext - fi_name, parts.base);
    put_field(fi_ext, fi_size - fi_ext, parts.ext);
    mem[fileinfo + fi_size] = static_cast<int32_t>(dir ? 0 : units_up(st.st_size, unit_bytes()));
    std::tm t{};
    const std::time_t when = st.st_mtime;
    localtime_r(&when, &t);
    mem[fileinfo + fi_day] = t.tm_mday;
    mem[fileinfo + fi_month] = t.tm_mon + 1;
    mem[fileinfo + fi_year] = t.tm_year + 1900;
    mem[fileinfo + fi_hour] = t.tm_hour;
    mem[fileinfo + fi_min] = t.tm_min;
    mem[fileinfo + fi_sec] = t.tm_sec / 2 * 2;
    mem[fileinfo + fi_attrib] = (dir ? 0x10 : 0x20) | (access(path.c_str(), W_OK) != 0 ? 0x01 : 0);
    return 1;
}

int32_t fill_dirinfo(const std::string& pattern, int type)
{
    init_dirinfo();
    std::vector<FindEntry> list = dos_list(pattern, type);
    if (list.size() > static_cast<std::size_t>(dirinfo_names)) list.resize(dirinfo_names);
    std::vector<std::string> names;
    for (const FindEntry& f : list) names.push_back(f.name.substr(0, name_slot - 1));
    std::sort(names.begin(), names.end());
    for (std::size_t k = 0; k < names.size(); ++k) {
        uint8_t* slot = memb + filenames + name_slot * k;
        std::memset(slot, 0, name_slot);
        std::memcpy(slot, names[k].data(), names[k].size());
        mem[dirinfo + 1 + static_cast<int32_t>(k)] = imem_max + after_image + 4 * static_cast<int32_t>(k);
    }
    mem[dirinfo] = static_cast<int32_t>(names.size());
    return mem[dirinfo];
}

// fopen(name, mode): a handle 1, 3, ... 63, or 0.
void bi_fopen()
{
    const int32_t* a = builtin_params(2);
    std::string name, mode;
    if (!game_string(a[0], &name, max_name_len) || !game_string(a[1], &mode, max_mode_len)) {
        return builtin_result(2, 0);
    }
    for (const char c : mode) {
        if (c != 'r' && c != 'w' && c != 'a' && c != '+') {
            e(166);
            break;
        }
    }
    mode += 'b';
    packfile_del(name.c_str());
    const NameParts p = _splitpath(name);
    const std::string e_dir = p.ext_bare().empty() ? std::string() : p.ext_bare() + '/';
    const std::string tries[] = {name, (name.empty() || name[0] != '/' ? e_dir : std::string()) + name, p.last,
                                 e_dir + p.last};
    std::FILE* f = nullptr;
    bool too_many = false;
    if (!game_path_ok(name)) return builtin_result(2, 0);
    for (const std::string& t : tries) {
        if (t.empty() || t.size() > max_name_len || !game_path_inside(t)) continue;
        errno = 0;
        f = open_regular_file(t.c_str(), mode.c_str());
        if (f) break;
        if (errno == EMFILE || errno == ENFILE) too_many = true;
    }
    if (!f) {
        if (too_many) {
            e(169);
        } else if (mode[0] == 'r') {
            report_not_found(name, Searched::folder_only);
        }
        return builtin_result(2, 0);
    }
    for (int slot = 0; slot < tabfiles_count; ++slot) {
        if (!tabfiles[slot]) {
            tabfiles[slot] = f;
            return builtin_result(2, 2 * slot + 1);
        }
    }
    std::fclose(f);
    e(169);
    builtin_result(2, 0);
}

// fclose(h): 1 when closed, 0 otherwise; fclose(0) closes every file.
void bi_fclose()
{
    int32_t& h = builtin_params(1)[0];
    if (h == 0) {
        for (std::FILE*& f : tabfiles) {
            if (f) std::fclose(f);
            f = nullptr;
        }
        return;
    }
    if (h < 0 || h > 2 * tabfiles_count - 1 || !(h & 1)) {
        h = 0;
        return;
    }
    if (!tabfiles[h / 2]) {
        e(170);
        return;
    }
    const int r = std::fclose(tabfiles[h / 2]);
    tabfiles[h / 2] = nullptr;
    h = r == 0 ? 1 : 0;
}

// fread(a, n, h): n units into memory from cell a; a partly read last unit
// is completed with zeros.
void bi_fread()
{
    const int32_t* a = builtin_params(3);
    std::FILE* f = handle_stream(a[2]);
    if (!f) return builtin_result(3, a[0]);
    const int32_t u = unit_bytes();
    const int64_t want = static_cast<int64_t>(a[1]) * u;
    if (!mem_range_ok(a[0], want)) {
        e(125);
        return builtin_result(3, 0);
    }
    uint8_t* dst = memb + 4 * static_cast<int64_t>(a[0]);
    const std::size_t got = std::fread(dst, 1, static_cast<std::size_t>(want), f);
    if (units_up(static_cast<int64_t>(got), u) < a[1]) {
        e(127);
        return builtin_result(3, 0);
    }
    std::memset(dst + got, 0, static_cast<std::size_t>(want) - got);
    builtin_result(3, 1);
}

// fwrite(a, n, h): n units from memory at cell a.
void bi_fwrite()
{
    const int32_t* a = builtin_params(3);
    std::FILE* f = handle_stream(a[2]);
    if (!f) return builtin_result(3, a[0]);
    const int32_t u = unit_bytes();
    const int64_t bytes = static_cast<int64_t>(a[1]) * u;
    if (!mem_range_ok(a[0], bytes)) {
        e(122);
        return builtin_result(3, 0);
    }
    const std::size_t n = a[1] > 0 ? std::fwrite(memb + 4 * static_cast<int64_t>(a[0]), static_cast<std::size_t>(u),
                                                 static_cast<std::size_t>(a[1]), f)
                                   : 0;
    if (static_cast<int64_t>(n) < a[1]) {
        e(124);
        return builtin_result(3, 0);
    }
    builtin_result(3, 1);
}

// fseek(h, offset, origin): 0, whether or not the move succeeded.
void bi_fseek()
{
    const int32_t* a = builtin_params(3);
    std::FILE* f = handle_stream(a[0]);
    if (!f) return builtin_result(3, a[0]);
    const int64_t offset = static_cast<int64_t>(a[1]) * unit_bytes();
    fseeko(f, static_cast<off_t>(offset), a[2]);
    builtin_result(3, 0);
}

// ftell(h): the position in units, rounded up.
void bi_ftell()
{
    int32_t& h = builtin_params(1)[0];
    std::FILE* f = handle_stream(h);
    if (!f) return;
    h = static_cast<int32_t>(units_up(ftello(f), unit_bytes()));
}

// filelength(h): the length in units, rounded up.
void bi_filelength()
{
    int32_t& h = builtin_params(1)[0];
    std::FILE* f = handle_stream(h);
    if (!f) return;
    const int32_t u = unit_bytes();
    const off_t at = ftello(f);
    fseeko(f, 0, SEEK_END);
    const off_t length = ftello(f);
    fseeko(f, at, SEEK_SET);
    h = static_cast<int32_t>(units_up(length, u));
}

// get_dirinfo(pattern, type): the number of names listed into dirinfo.
void bi_get_dirinfo()
{
    const int32_t* a = builtin_params(2);
    std::string pattern;
    if (!game_string(a[0], &pattern, max_pattern_len)) pattern = "/";   // too long: lists nothing
    builtin_result(2, fill_dirinfo(pattern, a[1]));
}

// get_fileinfo(name): 1 with fileinfo filled, 0 when nothing matches.
void bi_get_fileinfo()
{
    int32_t& s = builtin_params(1)[0];
    std::string name;
    s = game_string(s, &name, max_name_len) && !name.empty() ? fill_fileinfo(name) : 0;
}

void bi_setdrive()
{
    builtin_result(1, 0);
}

// chdir(name): 1 when the current directory changed.
void bi_chdir()
{
    int32_t& s = builtin_params(1)[0];
    std::string name;
    s = game_string(s, &name, max_name_len) && !name.empty() && game_path_ok(name) && ::chdir(name.c_str()) == 0 ? 1
                                                                                                              : 0;
}

// mkdir(name): creates every directory of the path, printing each; 0.
void bi_mkdir()
{
    int32_t& s = builtin_params(1)[0];
    std::string name;
    if (game_string(s, &name, max_name_len) && !name.empty()) {
        if (name.back() == '/') {
            name.pop_back();
            if (static_cast<uint32_t>(s) > 255) memb[4 * static_cast<int64_t>(s) + static_cast<int64_t>(name.size())] = 0;
        }
        bool inside = true;
        for (std::size_t i = 0; i < name.size() && inside; ++i)
            if (name[i] == '/' && (i == 0 || name[i - 1] != ':')) inside = create_directory(name.substr(0, i));
        if (inside) create_directory(name);
    }
    s = 0;
}

// remove(name or pattern): deletes the matching files, then the matching
// empty directories; 0.
void bi_remove()
{
    int32_t& s = builtin_params(1)[0];
    std::string name;
    if (game_string(s, &name, max_pattern_len)) {
        const std::string prefix = _splitpath(name).dir;
        for (const FindEntry& f : dos_list(name, find_files)) std::remove((prefix + f.name).c_str());
        for (const FindEntry& f : dos_list(name, find_dirs)) rmdir((prefix + f.name).c_str());
    }
    s = 0;
}
