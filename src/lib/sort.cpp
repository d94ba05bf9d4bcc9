#include "lib/sort.h"

#include <cstring>
#include <utility>

#include "lib/math.h"
#include "vm/arithmetic.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/memory.h"
#include "vm/image_strings.h"

int32_t offset_clave = 0;
uint8_t xlat_rnd[256] = {};
int32_t sort_depth_limit = -1;

namespace {

constexpr int64_t insertion_limit = 16;   // ranges this short are sorted by insertion

// In-place introspective sort of `count` records of `cells` cells. `cmp`
// answers negative, 0 or positive for two records; every loop bound below
// is an index test, so an inconsistent answer can only give a different
// order.
template <class Cmp>
class RecordSorter {
public:
    RecordSorter(int32_t* base, int64_t cells, Cmp cmp) : base_(base), cells_(cells), cmp_(cmp) {}

    void sort(int64_t count)
    {
        int depth = 0;
        for (int64_t n = count; n > 1; n >>= 1) depth += 2;
        if (sort_depth_limit >= 0) depth = sort_depth_limit;
        sort_range(0, count - 1, depth);
    }

private:
    int32_t* at(int64_t i) { return base_ + i * cells_; }
    int compare(int64_t i, int64_t j) { return cmp_(at(i), at(j)); }

    void swap(int64_t i, int64_t j)
    {
        if (i == j) return;
        int32_t* a = at(i);
        int32_t* b = at(j);
        for (int64_t k = 0; k < cells_; ++k) std::swap(a[k], b[k]);
    }

    void sort_range(int64_t lo, int64_t hi, int depth)
    {
        while (hi - lo > insertion_limit) {
            if (depth-- == 0) {
                heap_sort(lo, hi);
                return;
            }
            const int64_t p = partition(lo, hi);
            // The shorter side first, by recursion; the longer by the loop.
            if (p - lo < hi - p) {
                sort_range(lo, p - 1, depth);
                lo = p + 1;
            } else {
                sort_range(p + 1, hi, depth);
                hi = p - 1;
            }
        }
        insertion_sort(lo, hi);
    }

    // Median of three moved to lo as the pivot; returns where the pivot ends.
    // Records equal to the pivot stop both scans, so tables of equal keys
    // split evenly.
    int64_t partition(int64_t lo, int64_t hi)
    {
        const int64_t mid = lo + (hi - lo) / 2;
        if (compare(mid, lo) < 0) swap(mid, lo);
        if (compare(hi, lo) < 0) swap(hi, lo);
        if (compare(hi, mid) < 0) swap(hi, mid);
        swap(lo, mid);
        int64_t i = lo + 1, j = hi;
        for (;;) {
            while (i <= j && compare(i, lo) < 0) ++i;
            while (j >= i && compare(j, lo) > 0) --j;
            if (i >= j) break;
            swap(i++, j--);
        }
        swap(lo, j);
        return j;
    }

    void insertion_sort(int64_t lo, int64_t hi)
    {
        for (int64_t i = lo + 1; i <= hi; ++i)
            for (int64_t j = i; j > lo && compare(j - 1, j) > 0; --j) swap(j - 1, j);
    }

    void sift_down(int64_t lo, int64_t root, int64_t last)
    {
        for (int64_t child; (child = 2 * root + 1) <= last; root = child) {
            if (child + 1 <= last && compare(lo + child, lo + child + 1) < 0) ++child;
            if (compare(lo + root, lo + child) >= 0) return;
            swap(lo + root, lo + child);
        }
    }

    void heap_sort(int64_t lo, int64_t hi)
    {
        const int64_t last = hi - lo;
        for (int64_t root = (last - 1) / 2; root >= 0; --root) sift_down(lo, root, last);
        for (int64_t end = last; end > 0; --end) {
            swap(lo, lo + end);
            sift_down(lo, 0, end - 1);
        }
    }

    int32_t* base_;
    int64_t cells_;
    Cmp cmp_;
};

template <class Cmp>
void sort_with(int32_t* base, int64_t cells, int64_t count, Cmp cmp)
{
    RecordSorter<Cmp>(base, cells, cmp).sort(count);
}

// The shuffle's mix of a key cell.
int32_t mix(int32_t key)
{
    const uint32_t k = static_cast<uint32_t>(key);
    return xlat_rnd[k & 255] ^ (xlat_rnd[(k >> 8) & 255] >> 1) ^ (xlat_rnd[(k >> 16) & 255] >> 2)
           ^ (xlat_rnd[k >> 24] >> 3);
}

// strcmp order of two strings stored in records, each ending at its NUL or
// at the end of its record.
int compare_text(const int32_t* a, const int32_t* b, size_t bytes)
{
    const char* pa = reinterpret_cast<const char*>(a);
    const char* pb = reinterpret_cast<const char*>(b);
    const size_t la = strnlen(pa, bytes), lb = strnlen(pb, bytes);
    const int c = std::memcmp(pa, pb, la < lb ? la : lb);
    if (c != 0) return c < 0 ? -1 : 1;
    return la < lb ? -1 : la > lb;
}

}  // namespace

const char* sort_table_problem(int32_t table, int32_t record_cells, int32_t count, int32_t key,
                               int32_t key_type, bool shuffle)
{
    if (count < 0) return "the record count given to sort is negative";
    if (count < 2) return nullptr;   // nothing is read or moved
    if (record_cells < 1) return "the record size given to sort is below one cell";
    if (key < 0 || key >= record_cells) return "the key offset given to sort lies outside the record";
    const int64_t cells = static_cast<int64_t>(record_cells) * count;
    if (!cell_range_ok(table, cells)) return "the table given to sort does not lie inside the program's memory";
    if (!shuffle && key_type == sort_key_string) {
        for (int64_t i = 0; i < count; ++i) {
            const int32_t s = mem[table + i * record_cells + key];
            if (static_cast<uint32_t>(s) > 255 && bytes_available(static_cast<int64_t>(s) * 4) <= 0)
                return "a key given to sort names a string outside the program's memory";
        }
    }
    return nullptr;
}

void sort_records(int32_t table, int32_t record_cells, int32_t count, int32_t key, int32_t key_type,
                  int32_t order)
{
    const bool shuffle = static_cast<uint32_t>(order) >= 2;
    if (shuffle)
        for (uint8_t& x : xlat_rnd) x = rnd();
    if (count < 2) return;
    int32_t* base = mem + table;
    const int64_t k = key;
    const int sign = order == 1 ? -1 : 1;   // descending: the comparison negated
    if (shuffle) {
        sort_with(base, record_cells, count, [k](const int32_t* a, const int32_t* b) { return mix(a[k]) - mix(b[k]); });
    } else if (key_type == sort_key_int) {
        // The wrapping 32-bit difference, as the language compares keys.
        if (order == 1)
            sort_with(base, record_cells, count, [k](const int32_t* a, const int32_t* b) { return sub32(b[k], a[k]); });
        else
            sort_with(base, record_cells, count, [k](const int32_t* a, const int32_t* b) { return sub32(a[k], b[k]); });
    } else if (key_type == sort_key_text) {
        const size_t bytes = static_cast<size_t>(record_cells - key) * 4;
        sort_with(base, record_cells, count, [k, bytes, sign](const int32_t* a, const int32_t* b) {
            return sign * compare_text(a + k, b + k, bytes);
        });
    } else if (key_type == sort_key_string) {
        sort_with(base, record_cells, count,
                  [k, sign](const int32_t* a, const int32_t* b) { return sign * string_compare(a[k], b[k]); });
    }
}

// sort(table, record size, count, key offset, key type, order): the result
// is the table argument. A key type other than 0..2 sorts nothing (a
// shuffle ignores the key type).
void bi_sort()
{
    const int32_t* a = builtin_params(6);
    const int32_t table = a[0], record_cells = a[1], count = a[2], key = a[3], key_type = a[4], order = a[5];
    offset_clave = key;
    const bool shuffle = static_cast<uint32_t>(order) >= 2;
    if (shuffle || (key_type >= sort_key_int && key_type <= sort_key_string)) {
        if (const char* problem = sort_table_problem(table, record_cells, count, key, key_type, shuffle))
            runtime_fault(problem);
        sort_records(table, record_cells, count, key, key_type, order);
    }
    builtin_result(6, table);
}
