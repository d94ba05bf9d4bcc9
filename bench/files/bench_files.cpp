// Throughput of `save` and `load` of a 4 MiB block and of `read_packfile` of
// a 4 MiB member, each next to its plain reference measured in the same run:
// fwrite and fread of the same bytes, and zlib's uncompress of the same
// member. Runs in a scratch directory under /tmp; prints MiB/s and ratios.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/fileio.h"
#include "files/packfile.h"
#include "files/save.h"
#include "vm/builtin_args.h"
#include "vm/memory.h"

namespace {

// Counted in 4-byte cells: the block covers cells 0x10000 to 0x110000, above the name at 0x8000
// and below the `imem_max` of 0x200000 that main sets.
constexpr int32_t block_cells = 1 << 20;   // 4 MiB
constexpr int32_t block_at = 0x10000;
constexpr int32_t name_at = 0x8000;
constexpr int runs = 7;

// Keeps the fastest of the runs, so a cold first run or an interruption by the system does not
// count.
double best_seconds(const std::function<void()>& body)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// Parameters go on `pila` from index 1, in order; resetting `sp` each time keeps repeated runs
// from piling up. Any result is ignored.
void call2(void (*fn)(), int32_t a, int32_t b) { sp = 0; pila[++sp] = a; pila[++sp] = b; fn(); }
void call3(void (*fn)(), int32_t a, int32_t b, int32_t c) { sp = 0; pila[++sp] = a; pila[++sp] = b; pila[++sp] = c; fn(); }

// Takes seconds, not rates: the ratio is time over time, so 2.00 means twice as slow as the
// reference. Prints to stderr because main sends stdout to /dev/null.
void report(const char* what, double ours, double reference, const char* ref_name)
{
    const double mib = 4.0;
    std::fprintf(stderr, "%-14s %8.0f MiB/s   %-18s %8.0f MiB/s   ratio %.2f\n", what, mib / ours, ref_name,
                 mib / reference, ours / reference);
}

}  // namespace

int main()
{
    // A writable array, since mkdtemp replaces the X's in place; the relative file names below
    // then land in that directory.
    char dir[] = "/tmp/qora_bench_files_XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
    std::freopen("/dev/null", "w", stdout);   // the built-ins' trace lines
    imem_max = 0x200000;
    if (!mem_allocate(imem_max + 1290 + 4100)) return 1;
    // A byte offset, hence four times the cell index.
    filenames = 4 * (imem_max + 1290);
    // The shift varies from 0 to 12 bits, so many cells have repeated sign bits at the top and the
    // data is not pure noise to zlib.
    for (int32_t i = 0; i < block_cells; ++i) mem[block_at + i] = static_cast<int32_t>(i * 2654435761u) >> (i % 13);
    std::strcpy(reinterpret_cast<char*>(memb + 4 * name_at), "block.sav");
    mem[layout::unit_size] = 4;
    const uint8_t* bytes = memb + 4 * block_at;
    const std::size_t size = 4u * block_cells;

    const double save = best_seconds([] { call3(bi_save, name_at, block_at, block_cells); });
    const double fw = best_seconds([&] {
        std::FILE* f = std::fopen("plain.bin", "wb");
        std::fwrite(bytes, 1, size, f);
        std::fclose(f);
    });
    // Reads the file left by the save runs, so it must follow them, as fread must follow the
    // fwrite of plain.bin.
    const double load = best_seconds([] { call2(bi_load, name_at, block_at); });
    std::vector<uint8_t> sink(size);
    const double fr = best_seconds([&] {
        std::FILE* f = std::fopen("plain.bin", "rb");
        if (std::fread(sink.data(), 1, size, f) != size) std::abort();
        std::fclose(f);
    });

    std::FILE* f = std::fopen("member.bin", "wb");
    std::fwrite(bytes, 1, size, f);
    std::fclose(f);
    if (!write_packfile("pack.dat", {program_key(mem)}, {"member.bin"}).empty()) return 1;
    busca_packfile();
    // Each run frees the buffer left in `packptr`; the zlib reference also allocates and frees its
    // output inside the timing.
    const double pack = best_seconds([] {
        if (read_packfile("member.bin") != 4 * block_cells) std::abort();
        std::free(packptr);
        packptr = nullptr;
    });
    uLongf clen = compressBound(size);
    std::vector<uint8_t> compressed(clen);
    compress(compressed.data(), &clen, bytes, size);
    const double unz = best_seconds([&] {
        // Reset every run: uncompress takes the capacity here and overwrites it with the length
        // produced.
        uLongf n = size;
        uint8_t* out = static_cast<uint8_t*>(std::malloc(size));
        if (uncompress(out, &n, compressed.data(), clen) != Z_OK) std::abort();
        std::free(out);
    });

    report("save", save, fw, "fwrite");
    report("load", load, fr, "fread");
    report("read_packfile", pack, unz, "zlib uncompress");
    std::filesystem::remove_all(dir);
    return 0;
}
