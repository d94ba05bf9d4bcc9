#include "lib/strings.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/memory.h"
#include "vm/image_strings.h"

namespace {

constexpr std::array<uint8_t, 256> make_lower()
{
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = ' ';
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<uint8_t>(c - 'A' + 'a');
    for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<uint8_t>(c);
    return t;
}

constexpr std::array<uint8_t, 256> make_upper()
{
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = ' ';
    for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<uint8_t>(c - 'a' + 'A');
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<uint8_t>(c);
    // Accented small letters of the 8-bit character set and their capitals.
    for (int c : {131, 133, 134, 143, 160}) t[c] = 'A';
    for (int c : {136, 137, 138}) t[c] = 'E';
    for (int c : {139, 140, 141, 161}) t[c] = 'I';
    for (int c : {147, 149, 162}) t[c] = 'O';
    for (int c : {150, 151, 163}) t[c] = 'U';
    t[152] = 'Y';
    return t;
}

bool is_char(int32_t s)
{
    return static_cast<uint32_t>(s) <= 255;
}

uint8_t* bytes_of(int32_t c)
{
    return memb + static_cast<int64_t>(c) * 4;
}

// Header test of a destination: its capacity in characters (the header's,
// never more than memory holds), or -1 with error 164 reported when the cell
// before it is not a string header.
int32_t variable_capacity(int32_t v)
{
    const int64_t header = static_cast<int64_t>(v) - 1;
    if (!cell_range_ok(header, 1) || !layout::is_string_header(mem[header])) {
        e(164);
        return -1;
    }
    return string_capacity(v);
}

// Position of the first character of `s` found in `set`, or -1.
int32_t find_any(StrView s, StrView set)
{
    bool in_set[256] = {};
    for (int32_t i = 0; i < set.len; ++i) in_set[set.p[i]] = true;
    for (int32_t i = 0; i < s.len; ++i)
        if (in_set[s.p[i]]) return i;
    return -1;
}

// Position of character c in s; the character 0 finds the terminating NUL.
int32_t find_char(StrView s, int32_t c)
{
    if (c == 0) return s.len;
    const void* hit = std::memchr(s.p, c, static_cast<size_t>(s.len));
    return hit ? static_cast<int32_t>(static_cast<const uint8_t*>(hit) - s.p) : -1;
}

void change_case(const std::array<uint8_t, 256>& table)
{
    int32_t& s = builtin_params(1)[0];
    if (is_char(s)) {
        if (table[s] != ' ') s = table[s];
        return;
    }
    // No header test: any string in memory can be changed, literals included.
    const StrView view = string_at(s);
    uint8_t* p = bytes_of(s);
    for (int32_t i = 0; i < view.len; ++i)
        if (table[p[i]] != ' ') p[i] = table[p[i]];
}

// Length after cutting k characters (k > 0 removes, at most all of them;
// k < 0 adds -k spaces).
int64_t cut_length(int64_t len, int64_t k)
{
    if (k > 0) return k >= len ? 0 : len - k;
    return len - k;
}

void cut_start(uint8_t* p, int64_t& len, int64_t k)
{
    if (k > 0) {
        if (k >= len) {
            len = 0;
            return;
        }
        std::memmove(p, p + k, static_cast<size_t>(len - k));
        len -= k;
    } else if (k < 0) {
        std::memmove(p - k, p, static_cast<size_t>(len));
        std::memset(p, ' ', static_cast<size_t>(-k));
        len -= k;
    }
}

void cut_end(uint8_t* p, int64_t& len, int64_t k)
{
    if (k < 0) std::memset(p + len, ' ', static_cast<size_t>(-k));
    len = cut_length(len, k);
}

}  // namespace

const std::array<uint8_t, 256> strupper = make_upper();
const std::array<uint8_t, 256> strlower = make_lower();

// strcpy(v, s): v becomes a copy of s; a character makes it that
// one-character string (character 0 empties it).
void bi_strcpy()
{
    const int32_t* a = builtin_params(2);
    const int32_t v = a[0], s = a[1];
    const int32_t cap = variable_capacity(v);
    if (cap >= 0) {
        if (is_char(s)) {
            cell(v) = s;
        } else {
            const StrView src = string_at(s);
            if (src.len > cap)
                e(140);
            else
                string_store(v, src.p, src.len);
        }
    }
    builtin_result(2, v);
}

// strcat(v, s): s appended to v. A character counts as one character even
// when it is 0.
void bi_strcat()
{
    const int32_t* a = builtin_params(2);
    const int32_t v = a[0], s = a[1];
    const int32_t cap = variable_capacity(v);
    if (cap >= 0) {
        const int32_t len = string_at(v).len;
        uint8_t one[2];
        const StrView src = string_value(s, one);
        const int64_t added = is_char(s) ? 1 : src.len;
        if (len + added > cap) {
            e(140);
        } else {
            uint8_t* p = bytes_of(v);
            std::memmove(p + len, src.p, static_cast<size_t>(src.len));
            p[len + src.len] = 0;
        }
    }
    builtin_result(2, v);
}

void bi_strlen()
{
    int32_t& s = builtin_params(1)[0];
    s = is_char(s) ? 1 : string_at(s).len;
}

void bi_strcmp()
{
    const int32_t* a = builtin_params(2);
    builtin_result(2, string_compare(a[0], a[1]));
}

// strchr(s, set): position of the first character of s that is in set (a
// character set: that character). s itself may be a character too.
void bi_strchr()
{
    const int32_t* a = builtin_params(2);
    uint8_t one[2], one_set[2];
    const StrView s = string_value(a[0], one);
    const int32_t r = is_char(a[1]) ? find_char(s, a[1]) : find_any(s, string_value(a[1], one_set));
    builtin_result(2, r);
}

// strstr(s, s2): where s2 first occurs in s; a character s2 as in strchr.
void bi_strstr()
{
    const int32_t* a = builtin_params(2);
    uint8_t one[2];
    const StrView s = string_value(a[0], one);
    int32_t r;
    if (is_char(a[1])) {
        r = find_char(s, a[1]);
    } else {
        const StrView t = string_at(a[1]);
        const void* hit = t.len == 0 ? s.p : memmem(s.p, static_cast<size_t>(s.len), t.p, static_cast<size_t>(t.len));
        r = hit ? static_cast<int32_t>(static_cast<const uint8_t*>(hit) - s.p) : -1;
    }
    builtin_result(2, r);
}

// strset(v, c): every character of v's capacity becomes c (a string: its
// first character).
void bi_strset()
{
    const int32_t* a = builtin_params(2);
    const int32_t v = a[0], c = a[1];
    const int32_t cap = variable_capacity(v);
    if (cap >= 0) {
        const uint8_t ch = is_char(c) ? static_cast<uint8_t>(c) : string_at(c).len > 0 ? string_at(c).p[0] : 0;
        uint8_t* p = bytes_of(v);
        std::memset(p, ch, static_cast<size_t>(cap));
        p[cap] = 0;
    }
    builtin_result(2, v);
}

void bi_strupr()
{
    change_case(strupper);
}

void bi_strlwr()
{
    change_case(strlower);
}

// strdel(v, m, n): m characters off the start and n off the end; negative
// counts add spaces there. The larger count is applied first. The length
// the result would really have is checked against the capacity (a count
// larger than the string removes only what is there, so spaces added by the
// other count are not offset by it).
void bi_strdel()
{
    const int32_t* a = builtin_params(3);
    const int32_t v = a[0];
    const int64_t m = a[1], n = a[2];
    const int32_t cap = variable_capacity(v);
    if (cap >= 0) {
        int64_t len = string_at(v).len;
        const bool start_first = n < m;
        const int64_t final_len = start_first ? cut_length(cut_length(len, m), n) : cut_length(cut_length(len, n), m);
        if (final_len > cap) {
            e(140);
        } else {
            uint8_t* p = bytes_of(v);
            if (start_first) {
                cut_start(p, len, m);
                cut_end(p, len, n);
            } else {
                cut_end(p, len, n);
                cut_start(p, len, m);
            }
            p[len] = 0;
        }
    }
    builtin_result(3, v);
}

void bi_itoa()
{
    int32_t& x = builtin_params(1)[0];
    // to_chars: the same digits as printf's "%d" without parsing a format.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, x).ptr;
    const int32_t r = next_temp_string();
    string_store(r, reinterpret_cast<const uint8_t*>(digits), static_cast<int32_t>(end - digits));
    x = r;
}

bool parse_whole_number(const char* text, int64_t lowest, int64_t highest, int64_t* out)
{
    const char* digits = text[0] == '-' ? text + 1 : text;
    int base = 10;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits += 2;
    }
    if (!std::isxdigit(static_cast<unsigned char>(digits[0])) || (base == 10 && !std::isdigit(static_cast<unsigned char>(digits[0]))))
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long magnitude = std::strtoull(digits, &end, base);
    if (errno != 0 || *end != 0 || magnitude > (1ull << 63)) return false;
    const bool negative = text[0] == '-';
    if (!negative && magnitude == (1ull << 63)) return false;
    const int64_t v = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    if (v < lowest || v > highest) return false;
    *out = v;
    return true;
}
