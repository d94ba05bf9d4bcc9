// Fuzz target: the data archive's member reader on any bytes taken as a zip
// archive. The input goes to a file (the reader opens archives by name); a
// member is asked for in two letter cases, and whatever the archive holds,
// the answer is a member's whole bytes (no more than the limit) or nothing.
// The zip library is a system library built without coverage, so this
// target sees only our side; fuzz_files_zipcalls feeds that side directly.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/archive.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_init();
    static const std::string path = "/tmp/qora_fuzz_archive_" + std::to_string(getpid()) + ".zip";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    for (const char* member : {"level.dat", "LEVEL.DAT"}) {
        uint8_t* bytes = nullptr;
        size_t n = 0;
        const MemberStatus status = read_archive_member(path.c_str(), member, 1u << 20, &bytes, &n);
        if ((status == MemberStatus::found) != (bytes != nullptr)) std::abort();
        if (status == MemberStatus::found) fuzz_reached();
        if (status == MemberStatus::found && (n == 0 || n > 1u << 20)) std::abort();
        std::free(bytes);
    }
    std::remove(path.c_str());
    return 0;
}
