/*
 * Decides whether a path named by the game lies in the game's folder. set_game_root stores the
 * folder's real path in root; while root is empty, as after confine_reset, every path passes.
 * game_path_inside resolves a path through walk and compares the result with root as text, which
 * works because both are then free of links and dot components. game_path_ok adds the printed
 * refusal.
 */
#include "files/confine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string root;

constexpr int kMaxLinks = 40;

std::string parent_of(const std::string& p)
{
    const std::size_t slash = p.rfind('/');
    // The parent of /a is /, and so is that of / itself, so a .. never climbs above the top.
    return slash == 0 || slash == std::string::npos ? "/" : p.substr(0, slash);
}

// Walks the components of `rest` from the real folder `*at`, following
// symbolic links; false on a link loop.
bool walk(std::string* at, const std::string& rest, int* links)
{
    std::size_t i = 0;
    while (i <= rest.size()) {
        std::size_t j = rest.find('/', i);
        if (j == std::string::npos) j = rest.size();
        const std::string c = rest.substr(i, j - i);
        i = j + 1;
        if (c.empty() || c == ".") continue;
        if (c == "..") {
            *at = parent_of(*at);
            continue;
        }
        std::string next = *at;
        if (next != "/") next += '/';
        next += c;
        struct stat st {};
        if (lstat(next.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            // The count is shared by the nested calls, so links that lead to each other end the
            // walk at the 41st instead of recursing without end.
            if (++*links > kMaxLinks) return false;
            char target[4097];
            const ssize_t n = readlink(next.c_str(), target, sizeof target - 1);
            if (n < 0) return false;
            target[n] = 0;
            // A relative target continues from the folder holding the link, since *at has not
            // taken the link's name yet: in /game a link to ../out leads to /out.
            if (target[0] == '/') at->assign(1, '/');
            if (!walk(at, target, links)) return false;
            continue;
        }
        *at = next;
    }
    return true;
}

}  // namespace

std::string resolve_game_path(const std::string& path)
{
    std::string at = "/";
    if (path.empty() || path[0] != '/') {
        char cwd[4097];
        if (!getcwd(cwd, sizeof cwd)) return {};
        // The working directory is a real path already.
        at = cwd;
    }
    int links = 0;
    if (!walk(&at, path, &links)) return {};
    return at;
}

void set_game_root(const std::string& folder)
{
    root.clear();
    const char* setting = std::getenv("QORA_FILES");
    if (folder.empty() || (setting && std::strcmp(setting, "anywhere") == 0)) return;
    char* real = realpath(folder.c_str(), nullptr);
    if (real) root = real;
    std::free(real);
}

const std::string& game_root()
{
    return root;
}

bool game_path_inside(const std::string& path)
{
    if (root.empty()) return true;
    const std::string real = resolve_game_path(path);
    if (real.empty()) return false;
    if (root == "/") return true;
    // The slash test keeps /game2/x from passing for root /game.
    return real == root || (real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
                            real[root.size()] == '/');
}

void report_outside(const std::string& path)
{
    std::fflush(stdout);
    std::fprintf(stderr, "qora: %s: outside the game's folder %s; refused\n", path.c_str(), root.c_str());
}

bool game_path_ok(const std::string& path)
{
    if (game_path_inside(path)) return true;
    report_outside(path);
    return false;
}

void confine_reset()
{
    root.clear();
}
