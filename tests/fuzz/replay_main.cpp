// Runs a fuzz target over files and directories of inputs, without the
// fuzzing engine: CTest uses it to replay the seeds and every crash ever
// found, under the sanitizers of the build.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/readfile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static int run_file(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (read_file_range(path, &bytes) != ReadResult::ok) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return 1;
    }
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}

// Collects the input files under `path`, as absolute paths: a target may
// change the working directory (into a scratch folder of its own) while it
// runs, and the later inputs must still be found.
static int collect(const std::string& path, std::vector<std::string>* files)
{
    struct stat st {};
    char* real = realpath(path.c_str(), nullptr);
    if (!real || stat(real, &st) != 0) {
        std::fprintf(stderr, "replay: no such input %s\n", path.c_str());
        std::free(real);
        return 1;
    }
    const std::string full = real;
    std::free(real);
    if (!S_ISDIR(st.st_mode)) {
        files->push_back(full);
        return 0;
    }
    DIR* d = opendir(full.c_str());
    if (!d) return 1;
    int failures = 0;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) failures += collect(full + "/" + name, files);
    return failures;
}

int main(int argc, char** argv)
{
    int failures = 0;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) failures += collect(argv[i], &files);
    const int count = static_cast<int>(files.size());
    for (const std::string& file : files) failures += run_file(file);
    const long accepted = fuzz_reached_count();
    std::fprintf(stderr, "replay: %d inputs, %ld accepted by the reader\n", count, accepted);
    if (count > 0 && accepted == 0) {
        std::fprintf(stderr, "replay: no input reached the reader: the harness feeds it nothing\n");
        return 1;
    }
    return failures != 0;
}
