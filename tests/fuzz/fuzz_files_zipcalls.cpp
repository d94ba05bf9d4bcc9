// Fuzz target: our handling of what the zip library answers when a member of
// the data archive is read. The input is a tape of answers: member lists of
// any length, names of any length and bytes (longer than the buffer, without
// NUL), claimed sizes up to 2^64, read counts that may be negative, zero or
// larger than asked, failing opens and checksums. Whatever the answers, the
// reader may not touch memory outside its buffers, must not allocate more
// than the claim or the limit, and a member it returns has exactly its claimed
// size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files/archive.h"
#include "fuzz_support.h"

namespace {

struct Tape {
    const uint8_t* p;
    size_t left;
    uint64_t claimed = 0;   // size claimed for the current member
    uint64_t served = 0;    // bytes handed out by read for it

    uint8_t byte()
    {
        if (left == 0) return 0;
        --left;
        return *p++;
    }
    uint64_t number(int bytes)
    {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | byte();
        return v;
    }
};

Tape& tape(void* a)
{
    return *static_cast<Tape*>(a);
}

bool first(void* a)
{
    return tape(a).byte() != 0xFF;
}

bool next(void* a)
{
    return tape(a).left > 0 && tape(a).byte() < 0xC0;
}

bool info(void* a, char* name, size_t room, uint64_t* name_length, uint64_t* size)
{
    Tape& t = tape(a);
    if (t.byte() == 0xEE) return false;
    // A name the library reports as a length and up to `room` bytes of it.
    const uint64_t length = t.byte() < 0xF0 ? t.byte() % 24 : t.number(8);
    *name_length = length;
    const size_t stored = static_cast<size_t>(length < room ? length : room);
    for (size_t k = 0; k < stored; ++k) name[k] = static_cast<char>(t.byte());
    // Sizes: small ones mostly, now and then anything up to 2^64 - 1.
    const uint8_t kind = t.byte();
    *size = kind < 0xE0 ? t.number(2) : kind < 0xF8 ? t.number(4) : t.number(8);
    t.claimed = *size;
    t.served = 0;
    return true;
}

bool open(void* a)
{
    return tape(a).byte() != 0xFF;
}

int read(void* a, uint8_t* buffer, unsigned count)
{
    Tape& t = tape(a);
    const uint8_t kind = t.byte();
    if (kind == 0xFF) return -3;   // damage
    if (kind == 0xFE) return static_cast<int>(count) + 1 + t.byte();   // more than asked
    if (kind == 0xFD) return 0;   // ends early
    // A part or all of what was asked; the bytes are written into the
    // buffer, so a buffer too small shows under the address sanitizer.
    unsigned n = kind == 0 ? count : static_cast<unsigned>(kind) * 97u % (count + 1);
    if (n > t.claimed - t.served && t.claimed >= t.served) n = static_cast<unsigned>(t.claimed - t.served);
    for (unsigned k = 0; k < n; ++k) buffer[k] = static_cast<uint8_t>(k);
    t.served += n;
    return static_cast<int>(n);
}

bool close(void* a)
{
    return tape(a).byte() != 0xFF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_init();
    if (size < 2) return 0;
    Tape t{data + 2, size - 2};
    // The limit: what the caller's destination can take.
    const uint64_t limit = (static_cast<uint64_t>(data[0]) << 8 | data[1]) << 6;
    const ZipCalls calls{&t, first, next, info, open, read, close};
    uint8_t* bytes = nullptr;
    size_t n = 0;
    const MemberStatus status = read_zip_member(calls, "level.dat", limit, &bytes, &n);
    switch (status) {
    case MemberStatus::found:
        fuzz_reached();
        if (!bytes || n == 0 || n > limit || n != t.claimed) std::abort();
        for (size_t k = 0; k < n; ++k) (void)*static_cast<volatile uint8_t*>(bytes + k);
        break;
    case MemberStatus::too_large:
        if (bytes || n <= limit) std::abort();
        break;
    case MemberStatus::missing:
    case MemberStatus::damaged:
        if (bytes || n != 0) std::abort();
        break;
    }
    std::free(bytes);
    return 0;
}
