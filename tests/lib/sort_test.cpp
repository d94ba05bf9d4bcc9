/*
 * Sorts tables laid out in the cells of the image through the sort built-in and reads them back
 * column by column. A call gives the table's cell, the cells per record, the record count, the
 * key's offset, the key type (0 integer, 1 text inside the record, 2 string value) and the order
 * (0 ascending, 1 descending; 2, 5 and -1 shuffle). The tests fix the ordering, that records move
 * whole and stay inside the table, the random bytes a shuffle takes, and the checks made before
 * anything moves. The shared sort_depth_limit steers the algorithm and returns to -1 after each
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lib/builtin_fixture.h"
#include "lib/math.h"
#include "lib/sort.h"

namespace {

constexpr int32_t kTable = 100000;   // free cells well inside the image

}  // namespace

class Sort : public BuiltinFixture {
public:
    void TearDown() override
    {
        // The limit is a global that some tests change; without this a later test would run under
        // a forced depth, even when an ASSERT leaves a test early.
        sort_depth_limit = -1;
        BuiltinFixture::TearDown();
    }

    // Records of `cells` cells from rows, laid out from kTable.
    void table(const std::vector<std::vector<int32_t>>& rows)
    {
        int32_t c = kTable;
        for (const auto& row : rows)
            for (const int32_t v : row) mem[c++] = v;
    }
    std::vector<int32_t> column(int32_t cells, int32_t count, int32_t offset)
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < count; ++i) out.push_back(mem[kTable + i * cells + offset]);
        return out;
    }
    int32_t sort(int32_t t, int32_t cells, int32_t count, int32_t key, int32_t type, int32_t order)
    {
        return call("sort", {t, cells, count, key, type, order});
    }
    // Copies the NUL as well and does not check for room: the text needs strlen + 1 bytes, so 7
    // characters fill two cells.
    void put_text(int32_t cell, const char* text) { std::memcpy(memb + 4 * cell, text, std::strlen(text) + 1); }
};

TEST_F(Sort, IntegerKeysInBothOrders)
{
    struct Case {
        const char* what;
        int32_t key_offset, type, order;
        std::vector<int32_t> payloads;   // the other cell, which moves with its key
    };
    // The last case sorts by the second cell: keys 2, 1, 3 carry 30, 10, 20, so ascending order
    // gives 10, 30, 20.
    const Case cases[] = {
        {"ascending", 0, 0, 0, {10, 20, 30}},
        {"descending", 0, 0, 1, {30, 20, 10}},
        {"key type 7 sorts nothing", 0, 7, 0, {30, 10, 20}},
        {"negative key type sorts nothing", 0, -1, 1, {30, 10, 20}},
        {"key in the second cell", 1, 0, 0, {10, 30, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Keys 3, 1, 2 in cell 0, and 2, 1, 3 in cell 1 with the payloads 30, 10, 20.
        table({{3, 2, 30}, {1, 1, 10}, {2, 3, 20}});
        EXPECT_EQ(sort(kTable, 3, 3, c.key_offset, c.type, c.order), kTable);
        EXPECT_EQ(column(3, 3, 2), c.payloads);
    }
    // The key offset of the last sort stays in this global after the call; the last case passed 1.
    EXPECT_EQ(offset_clave, 1);
}

TEST_F(Sort, IntegerKeysCompareByTheirWrappingDifference)
{
    // INT32_MAX - INT32_MIN wraps to -1, so the largest key sorts first.
    table({{INT32_MIN}, {INT32_MAX}});
    sort(kTable, 1, 2, 0, 0, 0);
    EXPECT_EQ(column(1, 2, 0), (std::vector<int32_t>{INT32_MAX, INT32_MIN}));
    sort(kTable, 1, 2, 0, 0, 1);
    EXPECT_EQ(column(1, 2, 0), (std::vector<int32_t>{INT32_MIN, INT32_MAX}));
}

TEST_F(Sort, InconsistentComparisonsStayInsideTheTable)
{
    // Keys spread over the whole range do not compare consistently; the
    // sort must still only permute the records of the table.
    std::mt19937 gen(7);
    constexpr int32_t n = 5000;
    std::vector<int32_t> keys(n);
    for (int32_t& k : keys) k = static_cast<int32_t>(gen());
    for (const int32_t depth : {-1, 0, 3}) {
        SCOPED_TRACE(depth);
        sort_depth_limit = depth;
        // Marker cells directly before and after the table catch a scan or swap that runs over
        // either end.
        mem[kTable - 1] = 0x5EA1;
        mem[kTable + n] = 0x5EA2;
        for (int32_t i = 0; i < n; ++i) mem[kTable + i] = keys[static_cast<size_t>(i)];
        sort(kTable, 1, n, 0, 0, 0);
        EXPECT_EQ(mem[kTable - 1], 0x5EA1);
        EXPECT_EQ(mem[kTable + n], 0x5EA2);
        std::vector<int32_t> got = column(1, n, 0), want = keys;
        // Both sides are sorted here because inconsistent comparisons define no final order; equal
        // results mean no key was lost or doubled.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

TEST_F(Sort, LargeTablesOfEveryShape)
{
    constexpr int32_t n = 100000;
    std::mt19937 gen(11);
    struct Shape {
        const char* what;
        int32_t (*key)(int32_t i, std::mt19937& g);
    };
    // Sorted, reversed, equal and organ pipe keys are shapes on which a simple quicksort can
    // become quadratic. The organ pipe climbs to 50000 in the middle and falls back to 1.
    const Shape shapes[] = {
        {"random with many duplicates", [](int32_t, std::mt19937& g) { return static_cast<int32_t>(g() % 1000); }},
        {"already sorted", [](int32_t i, std::mt19937&) { return i; }},
        {"reversed", [](int32_t i, std::mt19937&) { return -i; }},
        {"all equal", [](int32_t, std::mt19937&) { return 5; }},
        {"organ pipe", [](int32_t i, std::mt19937&) { return i < n / 2 ? i : n - i; }},
    };
    for (const Shape& s : shapes) {
        for (const int32_t depth : {-1, 0}) {   // quicksort, and heapsort from the start
            SCOPED_TRACE(testing::Message() << s.what << ", depth limit " << depth);
            sort_depth_limit = depth;
            // Two cells: the key and its original position, to check that
            // records move whole.
            for (int32_t i = 0; i < n; ++i) {
                mem[kTable + 2 * i] = s.key(i, gen);
                mem[kTable + 2 * i + 1] = i;
            }
            std::vector<int64_t> before(static_cast<size_t>(n));
            // The key in the high half and the original index in the low half make one comparable
            // number per record; the unsigned cast keeps the index from spreading sign bits into
            // the key.
            for (int32_t i = 0; i < n; ++i)
                before[static_cast<size_t>(i)] = static_cast<int64_t>(mem[kTable + 2 * i]) << 32 | static_cast<uint32_t>(i);
            sort(kTable, 2, n, 0, 0, 0);
            std::vector<int64_t> after(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) {
                // ASSERT leaves the test at the first misplaced pair instead of reporting
                // thousands of them.
                if (i > 0) {
                    ASSERT_LE(mem[kTable + 2 * (i - 1)], mem[kTable + 2 * i]) << i;
                }
                after[static_cast<size_t>(i)] =
                    static_cast<int64_t>(mem[kTable + 2 * i]) << 32 | static_cast<uint32_t>(mem[kTable + 2 * i + 1]);
            }
            std::sort(before.begin(), before.end());
            std::sort(after.begin(), after.end());
            EXPECT_EQ(before, after);
        }
    }
}

TEST_F(Sort, TextKeysStoredInTheRecords)
{
    // Three cells: a number, then up to 7 characters and the NUL.
    struct Case {
        int32_t order;
        std::vector<int32_t> numbers;
    };
    for (const Case& c : {Case{0, {2, 3, 1}}, Case{1, {1, 3, 2}}}) {
        SCOPED_TRACE(c.order);
        // Clearing the nine cells first removes the order left by the previous case and any bytes
        // after the short texts.
        std::memset(mem + kTable, 0, 9 * 4);
        mem[kTable] = 1;
        put_text(kTable + 1, "pear");
        mem[kTable + 3] = 2;
        put_text(kTable + 4, "apple");
        mem[kTable + 6] = 3;
        put_text(kTable + 7, "fig");
        sort(kTable, 3, 3, 1, 1, c.order);
        EXPECT_EQ(column(3, 3, 0), c.numbers);
    }
}

TEST_F(Sort, TextKeysEndAtTheEndOfTheirRecord)
{
    // Two cells: a number, then four characters with no room for the NUL;
    // the comparison stops at the record's end instead of reading on.
    std::memset(mem + kTable, 0, 6 * 4);
    mem[kTable] = 1;
    // Four bytes are copied, which drops the literal's NUL. For abc further down the fourth byte
    // is that NUL, so that key ends by itself and sorts first.
    std::memcpy(memb + 4 * (kTable + 1), "abce", 4);
    mem[kTable + 2] = 2;
    std::memcpy(memb + 4 * (kTable + 3), "abcd", 4);
    mem[kTable + 4] = 3;
    std::memcpy(memb + 4 * (kTable + 5), "abc", 4);
    sort(kTable, 2, 3, 1, 1, 0);
    EXPECT_EQ(column(2, 3, 0), (std::vector<int32_t>{3, 2, 1}));
}

TEST_F(Sort, StringValueKeys)
{
    // The strings sit 1000 cells after the table, clear of its four records. The keys are cell
    // numbers, so moving a record leaves its string in place.
    constexpr int32_t strings = kTable + 1000;
    put_text(strings, "pear");
    put_text(strings + 10, "fig");
    put_text(strings + 20, "b");
    struct Case {
        int32_t order;
        std::vector<int32_t> keys;
    };
    // The character 'a' is the one-character string "a", which sorts first.
    for (const Case& c : {Case{0, {'a', strings + 20, strings + 10, strings}},
                          Case{1, {strings, strings + 10, strings + 20, 'a'}}}) {
        SCOPED_TRACE(c.order);
        table({{strings}, {'a'}, {strings + 20}, {strings + 10}});
        sort(kTable, 1, 4, 0, 2, c.order);
        EXPECT_EQ(column(1, 4, 0), c.keys);
    }
}

TEST_F(Sort, ShuffleOrdersByTheMixOfFreshRandomBytes)
{
    for (const int32_t order : {2, 5, -1}) {
        SCOPED_TRACE(order);
        constexpr int32_t n = 300;
        // Distinct keys with all four bytes in play.
        auto key = [](int32_t i) { return static_cast<int32_t>(static_cast<uint32_t>(i) * 0x01010101u); };
        // Multiplying by an odd number is reversible modulo 2^32, so the 300 keys are distinct. Up
        // to i = 255 the four bytes are equal; i = 256 gives 0x01010100.
        for (int32_t i = 0; i < n; ++i) mem[kTable + i] = key(i);
        // The first run from seed 42 records 256 bytes and the state they leave; seeding with 42
        // again makes the shuffle draw the same ones.
        init_rnd(42);
        uint8_t steps[256];
        for (uint8_t& s : steps) s = rnd();
        uint8_t state_after[seed_len];
        std::memcpy(state_after, seed, sizeof seed);

        init_rnd(42);
        EXPECT_EQ(sort(kTable, 1, n, 0, 9, order), kTable);   // the key type plays no part
        EXPECT_EQ(std::memcmp(xlat_rnd, steps, sizeof steps), 0);
        EXPECT_EQ(std::memcmp(seed, state_after, sizeof seed), 0);   // exactly 256 steps

        std::vector<int32_t> got = column(1, n, 0);
        // Rebuilds the shuffle's sort value from the recorded bytes: the lowest key byte selects
        // one used in full, the others ones shifted by 1, 2 and 3. The result stays within 0..255,
        // so 300 keys must contain ties, whose order is left open.
        auto mix = [&](int32_t k) {
            const uint32_t u = static_cast<uint32_t>(k);
            return steps[u & 255] ^ (steps[(u >> 8) & 255] >> 1) ^ (steps[(u >> 16) & 255] >> 2) ^ (steps[u >> 24] >> 3);
        };
        for (size_t i = 1; i < got.size(); ++i) ASSERT_LE(mix(got[i - 1]), mix(got[i])) << i;
        std::vector<int32_t> want;
        for (int32_t i = 0; i < n; ++i) want.push_back(key(i));
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

TEST_F(Sort, ShuffleOfNoRecordsStillTakesTheRandomBytes)
{
    init_rnd(3);
    for (int i = 0; i < 256; ++i) rnd();
    uint8_t expected[seed_len];
    std::memcpy(expected, seed, sizeof seed);
    init_rnd(3);
    sort(-7, 0, 0, 0, 0, 2);
    EXPECT_EQ(std::memcmp(seed, expected, sizeof seed), 0);
}

TEST_F(Sort, TablesOutsideMemoryEndTheRunNamingTheProblem)
{
    const int32_t end = static_cast<int32_t>(mem_cells);
    struct Case {
        const char* what;
        int32_t t, cells, count, key, type, order;
        const char* message;
    };
    // Starting at end - 5, 2 * 3 = 6 cells run one cell over. 0x10000 * 0x10000 is 2^32, which a
    // 32-bit product would turn into 0 and let through.
    const Case cases[] = {
        {"past the end of memory", end - 5, 2, 3, 0, 0, 0, "does not lie inside"},
        {"a shuffle past the end", end - 5, 2, 3, 0, 0, 2, "does not lie inside"},
        {"negative table", -4, 2, 3, 0, 0, 0, "does not lie inside"},
        {"size times count beyond 32 bits", kTable, 0x10000, 0x10000, 0, 0, 0, "does not lie inside"},
        {"negative count", kTable, 2, -1, 0, 0, 0, "count"},
        {"records of no cells", kTable, 0, 5, 0, 0, 0, "record size"},
        {"key past the record", kTable, 2, 3, 2, 0, 0, "key offset"},
        {"negative key offset", kTable, 2, 3, -1, 1, 1, "key offset"},
        {"a key naming a string outside memory", kTable, 1, 3, 0, 2, 0, "string outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The third cell is the key that names a string outside memory; 1 and 'a' before it are
        // characters.
        table({{1}, {'a'}, {INT32_MAX}, {4}, {5}, {6}});
        std::string out;
        EXPECT_TRUE(ends_run("sort", {c.t, c.cells, c.count, c.key, c.type, c.order}, &out));
        EXPECT_NE(out.find("sort"), std::string::npos) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        // The table must be untouched, which for the string case means the keys are checked before
        // a record moves.
        EXPECT_EQ(column(1, 3, 0), (std::vector<int32_t>{1, 'a', INT32_MAX}));
    }
}

TEST_F(Sort, NothingToMoveNeedsNoTable)
{
    struct Case {
        const char* what;
        int32_t t, cells, count, key, type;
    };
    // With fewer than two records, or a key type that sorts nothing, a bad table, record size or
    // key offset is not reported and t comes back. A negative count is different: the test above
    // expects it to end the run.
    for (const Case c : {Case{"no records", -5, 0, 0, 9, 0}, Case{"one record", INT32_MAX, -3, 1, 0, 0},
                         Case{"key type that sorts nothing", -5, 2, 100, 0, 3}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sort(c.t, c.cells, c.count, c.key, c.type, 0), c.t);
    }
}
