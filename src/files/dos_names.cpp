/*
 * Splits names, changes their letter case and lists the current directory the DOS way.
 * _dos_findfirst takes the whole listing from dos_list into the caller's FindState and
 * _dos_findnext then hands it out entry by entry, so files deleted or created in between do not
 * change what is returned.
 */
#include "files/dos_names.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cstdlib>

#include "lib/strings.h"

std::string NameParts::ext_bare() const
{
    return ext.empty() ? std::string() : ext.substr(1);
}

NameParts _splitpath(const std::string& name)
{
    NameParts p;
    const std::size_t slash = name.rfind('/');
    p.dir = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    p.last = slash == std::string::npos ? name : name.substr(slash + 1);
    // The first dot counts, not the last: a.tar.gz gives base a and ext .tar.gz.
    const std::size_t dot = p.last.find('.');
    p.base = dot == std::string::npos ? p.last : p.last.substr(0, dot);
    p.ext = dot == std::string::npos ? std::string() : p.last.substr(dot);
    return p;
}

std::string _fullpath(const std::string& name)
{
    return name;
}

namespace {

void apply_case(std::string& s, const std::array<uint8_t, 256>& table)
{
    for (char& c : s) {
        const uint8_t mapped = table[static_cast<uint8_t>(c)];
        // A blank in the table means the byte has no mapping and stays as it is.
        if (mapped != ' ') c = static_cast<char>(mapped);
    }
}

bool is_directory(const char* name)
{
    struct stat st;
    return stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

bool listed(const char* name, const std::string& pattern, int type)
{
    if (name[0] == '.' && name[1] != '.') return false;
    // stat follows links, so a link to a directory counts as a directory. The bare name works
    // because the listing covers the current directory.
    const bool dir = is_directory(name);
    if (type == find_files) {
        if (dir) return false;
        return fnmatch(pattern.c_str(), lower(name).c_str(), FNM_PATHNAME) == 0;
    }
    return type == find_dirs && dir && pattern.find('*') != std::string::npos;
}

}  // namespace

void strupr(std::string& s)
{
    apply_case(s, strupper);
}

void strlwr(std::string& s)
{
    apply_case(s, strlower);
}

std::string upper(std::string s)
{
    strupr(s);
    return s;
}

std::string lower(std::string s)
{
    strlwr(s);
    return s;
}

std::vector<FindEntry> dos_list(const std::string& raw_pattern, int type)
{
    std::vector<FindEntry> found;
    if (raw_pattern.find('/') != std::string::npos) return found;
    if (type != find_files && type != find_dirs) return found;
    const std::string pattern = lower(raw_pattern);
    dirent** names = nullptr;
    // A failed scan gives -1 and leaves names null: the loop is skipped, the free does nothing and
    // the listing is empty.
    const int n = scandir(".", &names, nullptr, alphasort);
    for (int i = 0; i < n; ++i) {
        if (listed(names[i]->d_name, pattern, type)) found.push_back({names[i]->d_name, type});
        std::free(names[i]);
    }
    std::free(names);
    return found;
}

int _dos_findfirst(const std::string& pattern, int type, FindEntry* out, FindState* state)
{
    state->entries = dos_list(pattern, type);
    state->next = 0;
    return _dos_findnext(out, state);
}

int _dos_findnext(FindEntry* out, FindState* state)
{
    if (state->next >= state->entries.size()) return 1;
    *out = state->entries[state->next++];
    return 0;
}
