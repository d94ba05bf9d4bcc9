// Fuzz target: the error-text block as the run-time reads it from the end of
// its executable (deciphered when it has the "Zk!" NUL prefix, then parsed in
// place). The input is copied into a buffer of exactly its size, so the
// sanitizers see any byte read or written outside the block; every text found
// must lie inside the block with its NUL inside it too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "vm/error_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > max_text_block) return 0;    // the run-time never takes a larger block
    std::vector<unsigned char> block(data, data + size);
    const unsigned char* begin = block.data();
    const unsigned char* end = begin + block.size();
    load_text_block(block.data(), block.size());
    for (const char* t : text) {
        if (!t) continue;
        fuzz_reached();
        const auto* p = reinterpret_cast<const unsigned char*>(t);
        if (p < begin || p >= end) std::abort();
        if (!std::memchr(p, 0, static_cast<size_t>(end - p))) std::abort();
    }
    clear_texts();
    return 0;
}
