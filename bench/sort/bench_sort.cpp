// The built-in `sort` on 100,000 records in the memory image, next to
// std::qsort of the same records with the same comparison, in the same run.
// Each case runs a few times from the same unsorted table; the best time of
// each counts.
//   bench_sort [records]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "lib/sort.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/interpreter.h"
#include "vm/memory.h"
#include "vm/image_strings.h"

namespace {

constexpr int32_t record_cells = 4;   // key in cell 1; a text key fills cells 1..3
constexpr int32_t key_cell = 1;
constexpr int32_t table = 1000;
constexpr int repeats = 5;

// std::qsort passes its comparison only two record pointers, so the key's cell and the text's byte
// limit reach by_int and by_text through these two globals; measure sets them before each qsort.
int32_t qsort_key = 0;
size_t qsort_bytes = 0;

int by_int(const void* a, const void* b)
{
    const auto* x = static_cast<const int32_t*>(a);
    const auto* y = static_cast<const int32_t*>(b);
    // Subtracting as unsigned wraps instead of overflowing: keys 5 and 9 give 4294967292, which
    // converts to -4, so 5 sorts first. The sign is right only while the keys lie less than 2^31
    // apart, which keys from 0 to 999999999 do.
    return static_cast<int32_t>(static_cast<uint32_t>(x[qsort_key]) - static_cast<uint32_t>(y[qsort_key]));
}

int by_text(const void* a, const void* b)
{
    const auto* x = reinterpret_cast<const char*>(static_cast<const int32_t*>(a) + qsort_key);
    const auto* y = reinterpret_cast<const char*>(static_cast<const int32_t*>(b) + qsort_key);
    return std::strncmp(x, y, qsort_bytes);
}

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The built-in as compiled code calls it.
void call_sort(int32_t count, int32_t type)
{
    sp = 0;
    // The increment comes before the store, so the first parameter lands in pila[1] and the last
    // in pila[6], where sp is left for bi_sort.
    for (const int32_t p : {table, record_cells, count, key_cell, type, 0}) pila[++sp] = p;
    v_function = 112;
    bi_sort();
}

struct Times {
    // Starting values far above a real run, so the first round replaces both.
    double builtin = 1e9, reference = 1e9;
};

Times measure(const std::vector<int32_t>& records, int32_t count, int32_t type)
{
    Times t;
    std::vector<int32_t> copy;
    for (int r = 0; r < repeats; ++r) {
        // The previous round left the table sorted, so it is restored each time, before the clock
        // starts.
        std::memcpy(mem + table, records.data(), records.size() * 4);
        auto t0 = std::chrono::steady_clock::now();
        call_sort(count, type);
        const double b = seconds_since(t0);
        if (b < t.builtin) t.builtin = b;

        copy = records;
        qsort_key = key_cell;
        qsort_bytes = (record_cells - key_cell) * 4;
        t0 = std::chrono::steady_clock::now();
        std::qsort(copy.data(), static_cast<size_t>(count), record_cells * 4, type == 0 ? by_int : by_text);
        const double q = seconds_since(t0);
        if (q < t.reference) t.reference = q;
    }
    // Both must agree on the keys' order.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t* x = mem + table + i * record_cells;
        const int32_t* y = copy.data() + i * record_cells;
        // Only the keys are compared: qsort is not stable, so records with equal keys may differ
        // in cell 0. For text, all 12 bytes count, including those after the terminator.
        if (type == 0 ? x[key_cell] != y[key_cell] : std::memcmp(x + key_cell, y + key_cell, qsort_bytes) != 0) {
            std::fprintf(stderr, "bench_sort: the orders differ at record %d\n", i);
            std::exit(1);
        }
    }
    return t;
}

void report(const char* what, const Times& t)
{
    // A ratio below 1 means the built-in was faster.
    std::printf("%-28s sort %8.2f ms   qsort %8.2f ms   ratio %.2f\n", what, t.builtin * 1e3, t.reference * 1e3,
                t.builtin / t.reference);
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, which the range check then rejects.
    const int32_t count = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (count < 2 || count > 2000000) {
        std::fprintf(stderr, "bench_sort: records must be 2..2000000\n");
        return 1;
    }
    // In cells: 100000 records give 1000 + 400000 + 64 = 401064.
    imem_max = table + count * record_cells + 64;
    if (!mem_allocate(imem_max + layout::after_image + layout::filenames_bytes / 4)) {
        std::fprintf(stderr, "bench_sort: no memory\n");
        return 1;
    }

    // The fixed seed gives the same keys in every run, so figures can be compared.
    std::mt19937 gen(2024);
    std::vector<int32_t> records(static_cast<size_t>(count) * record_cells);
    for (int32_t i = 0; i < count; ++i) {
        int32_t* r = &records[static_cast<size_t>(i) * record_cells];
        r[0] = i;
        r[key_cell] = static_cast<int32_t>(gen() % 1000000000u);
        r[2] = r[3] = 0;
    }
    std::printf("%d records of %d cells, best of %d runs\n", count, record_cells, repeats);
    report("integer keys, random", measure(records, count, 0));

    for (int32_t i = 0; i < count; ++i) records[static_cast<size_t>(i) * record_cells + key_cell] = i;
    report("integer keys, sorted", measure(records, count, 0));

    for (int32_t i = 0; i < count; ++i) {
        char* text = reinterpret_cast<char*>(&records[static_cast<size_t>(i) * record_cells + key_cell]);
        // Ten characters and the terminator take 11 of the key's 12 bytes; the last keeps its
        // earlier zero. Padding makes text order match numeric order: 42 becomes k000000042.
        std::snprintf(text, 12, "k%09u", static_cast<unsigned>(gen() % 1000000000u));
    }
    report("text keys in the records", measure(records, count, 1));
    return 0;
}
