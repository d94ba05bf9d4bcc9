#include "vm/error_texts.h"

#include <sys/types.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef QORA_TEXT_KEY
#error "QORA_TEXT_KEY (the 4-character key of the error-text block) must be defined"
#endif
static_assert(sizeof(QORA_TEXT_KEY) == 5, "the error-text block key has 4 characters");

std::array<const char*, text_count> text = {};
std::array<uint8_t, seed_coder_size> seed_coder = {};
const char text_block_key[] = QORA_TEXT_KEY;

namespace {

constexpr int position_byte = seed_coder_size - 1;
constexpr int warm_up_steps = 2048;
constexpr unsigned char cipher_prefix[4] = {'Z', 'k', '!', 0};
constexpr const char* no_text = "(no text for this error)";

char* text_block = nullptr;     // the block read by inicializa_textos; texts point into it

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The text whose opening quote is at q. The text is written from q on, one
// byte ahead of its source, so its NUL always lands inside the block even
// when the text runs to the block's end. Returns where parsing goes on.
std::size_t parse_text(char* block, std::size_t length, std::size_t q, std::size_t n)
{
    std::size_t w = q;
    std::size_t r = q + 1;
    while (r < length) {
        const char c = block[r];
        if (c == '"') {
            ++r;
            break;
        }
        if (c == '\r') break;               // ends the text; skipped by the caller
        if (c != '\\') {
            block[w++] = c;
            ++r;
            continue;
        }
        if (r + 1 >= length) {              // a backslash ending the block stands for nothing
            ++r;
            break;
        }
        const char escaped = block[r + 1];
        r += 2;
        if (escaped == 'n') {               // two source bytes, two text bytes
            block[w++] = '\r';
            block[w++] = '\n';
        } else if (escaped == '#') {
            block[w++] = '\r';
        } else {
            block[w++] = escaped;
        }
    }
    block[w] = '\0';
    if (n < text_count) text[n] = block + q;
    return r;
}

}  // namespace

uint8_t generator_step(uint8_t* state)
{
    // The position is kept below 128 by the seeding and by every step; the
    // mask only guards against a state written from outside.
    const int i = state[position_byte] & 127;
    int j = (i + state[i]) & 127;
    if (j == position_byte) j = 0;
    state[position_byte] = static_cast<uint8_t>(j);
    state[j] = static_cast<uint8_t>(state[j] + i + 1);
    return state[j];
}

void generator_seed(uint8_t* state, int n, const char* key)
{
    const uint32_t bytes = static_cast<uint32_t>(n);
    for (int k = 0; k < seed_coder_size; ++k) state[k] = static_cast<uint8_t>(bytes >> (8 * (k & 3)));
    if (key)
        for (int k = 0; k < position_byte && key[k] != '\0'; ++k) state[k] ^= static_cast<uint8_t>(key[k]);
    state[position_byte] &= 127;
    for (int k = 0; k < warm_up_steps; ++k) generator_step(state);
}

uint8_t rndb()
{
    return generator_step(seed_coder.data());
}

void init_rnd_coder(int n, const char* key)
{
    generator_seed(seed_coder.data(), n, key);
}

void coder(unsigned char* buffer, int n, const char* key)
{
    init_rnd_coder(n, key);
    for (int k = 0; k < n; ++k) buffer[k] ^= rndb();
}

void parse_text_block(char* block, std::size_t length)
{
    std::size_t n = 0;      // current number; goes on counting past 255
    std::size_t r = 0;
    while (r < length) {
        const char c = block[r];
        if (is_digit(c)) {
            std::size_t value = 0;  // stops growing once above 255: the run then gives 0
            for (; r < length && is_digit(block[r]); ++r)
                if (value <= 255) value = value * 10 + static_cast<std::size_t>(block[r] - '0');
            n = value > 255 ? 0 : value;
        } else if (c == '"') {
            r = parse_text(block, length, r, n);
            ++n;
        } else if (c == '#') {
            while (r < length && block[r] != '\r') ++r;
        } else {
            ++r;
        }
    }
}

void load_text_block(unsigned char* block, std::size_t length)
{
    if (length >= sizeof cipher_prefix && std::memcmp(block, cipher_prefix, sizeof cipher_prefix) == 0) {
        const std::size_t body = length - sizeof cipher_prefix;
        if (body > static_cast<std::size_t>(INT_MAX)) return;   // no block of ours is that long
        coder(block + sizeof cipher_prefix, static_cast<int>(body), text_block_key);
        parse_text_block(reinterpret_cast<char*>(block) + sizeof cipher_prefix, body);
    } else {
        parse_text_block(reinterpret_cast<char*>(block), length);
    }
}

void clear_texts()
{
    text.fill(nullptr);
    std::free(text_block);
    text_block = nullptr;
}

void inicializa_textos(const char* exe_path, int64_t end)
{
    clear_texts();
    if (!exe_path) return;
    std::FILE* f = std::fopen(exe_path, "rb");
    if (!f) return;

    unsigned char trailer[4];
    off_t size = -1;
    if (fseeko(f, 0, SEEK_END) == 0) size = ftello(f);
    if (end >= 0 && end < size) size = static_cast<off_t>(end);
    if (size < 4 || fseeko(f, size - 4, SEEK_SET) != 0 || std::fread(trailer, 1, 4, f) != 4) {
        std::fclose(f);
        return;
    }
    uint64_t length = uint64_t(trailer[0]) | uint64_t(trailer[1]) << 8 | uint64_t(trailer[2]) << 16 |
                      uint64_t(trailer[3]) << 24;
    // A hostile or foreign trailer must not make us allocate or read beyond
    // the file; an absurd length is treated like a failed allocation.
    if (length > static_cast<uint64_t>(size - 4)) length = static_cast<uint64_t>(size - 4);
    char* block = length <= max_text_block ? static_cast<char*>(std::malloc(length + 1)) : nullptr;
    if (!block) {
        std::fclose(f);
        return;
    }
    std::size_t got = 0;
    if (fseeko(f, size - 4 - static_cast<off_t>(length), SEEK_SET) == 0)
        got = std::fread(block, 1, length, f);
    std::fclose(f);
    block[got] = '\0';
    text_block = block;
    load_text_block(reinterpret_cast<unsigned char*>(block), got);
}

const char* error_text(int n)
{
    if (n < 0 || n >= text_count || !text[n]) return no_text;
    return text[n];
}
