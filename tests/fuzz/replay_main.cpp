// Runs a fuzz target over files and directories of inputs, without the
// fuzzing engine: CTest uses it to replay the seeds and every crash ever
// found, under the sanitizers of the build.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files/readfile.h"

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

static int run_path(const std::string& path, int* count)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "replay: no such input %s\n", path.c_str());
        return 1;
    }
    if (!S_ISDIR(st.st_mode)) {
        ++*count;
        return run_file(path);
    }
    DIR* d = opendir(path.c_str());
    if (!d) return 1;
    int failures = 0;
    while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        failures += run_path(path + "/" + name, count);
    }
    closedir(d);
    return failures;
}

int main(int argc, char** argv)
{
    int failures = 0;
    int count = 0;
    for (int i = 1; i < argc; ++i) failures += run_path(argv[i], &count);
    std::fprintf(stderr, "replay: %d inputs\n", count);
    return failures != 0;
}
