/*
 * Keeps a ledger of block sizes by address and answers whether a further request still fits under
 * a limit. It allocates and frees nothing itself, so the total is only as right as the calls that
 * holders make: ask first, record after allocating, forget on release. The limit is read from the
 * environment at the first question and then kept until a reset. The ledger has no locking, so
 * calls must not overlap between threads.
 */
#include "vm/budget.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "vm/builtins.h"
#include "vm/errors.h"

namespace {

constexpr uint64_t kDefaultLimit = uint64_t{2} << 30;

// Size of each recorded block by address; `used` is the sum of these sizes, so the two must change
// together.
std::unordered_map<const void*, uint64_t> held;
uint64_t used = 0;
uint64_t limit = 0;   // 0: not read yet

// Sets the default first, so that an unset, empty or refused setting leaves a usable, nonzero
// limit.
void read_limit()
{
    limit = kDefaultLimit;
    const char* text = std::getenv("QORA_MEMORY_LIMIT");
    if (!text || !*text) return;
    uint64_t bytes = 0;
    // Zero parses as a valid number but is refused here, because a limit of 0 means "not read yet"
    // and would cause a new read at every call.
    if (parse_memory_limit(text, &bytes) && bytes > 0) {
        limit = bytes;
        return;
    }
    std::fprintf(stderr, "qora: QORA_MEMORY_LIMIT=%s is not a size (bytes, or a number with K, M or G); the budget stays 2 GiB\n",
                 text);
}

// The budget as a person reads it: "2 GiB", "512 KiB", "1000 bytes".
void describe(uint64_t bytes, char* out, std::size_t room)
{
    // Tries the largest unit first and takes it only when it divides the size exactly, so no
    // rounding hides bytes: 1536 MiB is not a whole number of GiB and prints as "1536 MiB".
    const char* const units[] = {"GiB", "MiB", "KiB"};
    const int shifts[] = {30, 20, 10};
    for (int i = 0; i < 3; ++i) {
        if (bytes >= (uint64_t{1} << shifts[i]) && bytes % (uint64_t{1} << shifts[i]) == 0) {
            std::snprintf(out, room, "%llu %s", static_cast<unsigned long long>(bytes >> shifts[i]), units[i]);
            return;
        }
    }
    std::snprintf(out, room, "%llu bytes", static_cast<unsigned long long>(bytes));
}

}  // namespace

// Accepts digits, then an optional unit letter in either case, then an optional "iB". "2G", "2g"
// and "2GiB" all give 2147483648, while "512MB", " 5" and "-1" are refused. *bytes is written only
// on success.
bool parse_memory_limit(const char* text, uint64_t* bytes)
{
    const char* p = text;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    uint64_t n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        // Leaves room for the worst next digit: n * 10 + 9 must still fit 64 bits.
        if (n > (UINT64_MAX - 9) / 10) return false;
        n = n * 10 + static_cast<uint64_t>(*p - '0');
    }
    int shift = 0;
    // The end of the text counts as a unit of one byte, with a shift of 0.
    switch (std::toupper(static_cast<unsigned char>(*p))) {
    case 0: break;
    case 'K': shift = 10; break;
    case 'M': shift = 20; break;
    case 'G': shift = 30; break;
    default: return false;
    }
    if (*p) {
        ++p;
        // The last test lets a bare unit letter through, since p then stands at the end of the
        // text.
        if (std::strcmp(p, "iB") != 0 && std::strcmp(p, "ib") != 0 && std::strcmp(p, "IB") != 0 && *p) return false;
    }
    // Refuses a number whose high bits the shift would drop, as with 17179869184G, which is 2^64
    // bytes.
    if (shift && n > (UINT64_MAX >> shift)) return false;
    *bytes = n << shift;
    return true;
}

uint64_t budget_limit()
{
    if (!limit) read_limit();
    return limit;
}

uint64_t budget_used()
{
    return used;
}

bool budget_fits(uint64_t bytes, const char* what)
{
    const uint64_t room = budget_limit();
    // Testing bytes against room first keeps room - bytes from wrapping below zero, and no sum is
    // formed that could overflow. With a budget of 1000 and 600 held, 400 more fit (600 <= 600)
    // and 401 do not.
    if (bytes <= room && used <= room - bytes) return true;
    char budget[48];
    describe(room, budget, sizeof budget);
    // Falls back to "start-up" when no name was given and v_function holds no valid built-in code,
    // which also keeps the index inside fname.
    const char* name = what ? what : v_function >= 0 && v_function < kBuiltinCount ? fname[v_function] : "start-up";
    // Pushes out buffered standard output first, so that the message appears after what was
    // printed before it.
    std::fflush(stdout);
    std::fprintf(stderr,
                 "qora: %s: %llu more bytes would pass the memory budget of %s (%llu bytes held; QORA_MEMORY_LIMIT)\n",
                 name, static_cast<unsigned long long>(bytes), budget, static_cast<unsigned long long>(used));
    return false;
}

void budget_add(const void* p, uint64_t bytes)
{
    // A null pointer, such as a failed allocation returns, holds no memory and must not be
    // counted.
    if (!p) return;
    // try_emplace leaves an existing entry alone, so its old size can still be taken off the
    // total. A block going from 100 to 150 bytes raises `used` by 50, not 150.
    auto [it, fresh] = held.try_emplace(p, bytes);
    if (!fresh) {
        used -= it->second;
        it->second = bytes;
    }
    used += bytes;
}

void budget_remove(const void* p)
{
    const auto it = held.find(p);
    // An unknown address has no size to subtract, so `used` stays as it is.
    if (it == held.end()) return;
    used -= it->second;
    held.erase(it);
}

void budget_reset()
{
    held.clear();
    used = 0;
    // Zero makes the next budget_limit call read the environment again.
    limit = 0;
}
