// Error texts and the run-time's stream cipher.
//
// The texts of the game errors are not compiled into the run-time: they come
// from a text block appended to the run-time's own executable file, read once
// at start by `inicializa_textos`. The file ends with
//
//   offset from the end   size   meaning
//   -4 - L                L      the text block
//   -4                    4      L, unsigned little-endian
//
// A block that starts with the four bytes "Zk!" NUL is enciphered from byte 4
// on with `coder` (length L - 4, key QORA_TEXT_KEY); any other block is plain.
//
// Block source format (the same for the plain block and the deciphered one):
//   - a run of decimal digits sets the current number N (start 0); a value
//     above 255 sets N to 0;
//   - a double quote starts a text: text N is everything up to the next
//     double quote, carriage return or the end of the block, then N goes up
//     by one; inside a text backslash-n is CR LF, backslash-# is a lone CR
//     and backslash followed by any other byte is that byte;
//   - # outside a text starts a comment that runs to the next CR;
//   - every other byte is skipped.
// Texts numbered above 255 are ignored (the numbering goes on counting).
//
// The cipher (`init_rnd_coder`, `rndb`, `coder`) is also the keyed byte
// generator of the memory and file encoding built-ins: the same number and
// key always give the same byte sequence, and `coder` applied twice with the
// same length and key gives the original bytes back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int text_count = 256;                 // error numbers 0..255 have a text slot
constexpr int seed_coder_size = 128;            // cipher state bytes; the last is the position
constexpr std::size_t max_text_block = 1 << 20; // larger trailers are not taken for a text block

extern std::array<const char*, text_count> text;          // texts by error number; null = none
extern std::array<uint8_t, seed_coder_size> seed_coder;   // cipher state; [127] = position byte
extern const char text_block_key[];     // key of the enciphered text block (QORA_TEXT_KEY, 4 chars)

// The byte generator shared by the cipher and the game's random numbers:
// one step on a 128-byte state (byte 127 the position), and the seeding from
// a 32-bit number and an optional key, followed by 2048 discarded steps.
uint8_t generator_step(uint8_t* state);
void generator_seed(uint8_t* state, int n, const char* key);

// One step of the cipher's generator: returns its next byte.
uint8_t rndb();
// Prepares the generator from the 32-bit number n and an optional key
// (null, or NUL-terminated; only its first 127 bytes count).
void init_rnd_coder(int n, const char* key);
// Exclusive-ors the n bytes of buffer with the stream of init_rnd_coder(n,
// key). Enciphers and deciphers alike. Does nothing for n <= 0.
void coder(unsigned char* buffer, int n, const char* key);

// Parses `length` bytes of block source in place into `text`: the texts are
// written over the block (never longer than their source) and `text` points
// into it, so the block must outlive its use. Only the slots of the texts
// found are set; nothing outside the block or the table is written.
void parse_text_block(char* block, std::size_t length);
// Deciphers the block in place when it has the "Zk!" NUL prefix (key
// QORA_TEXT_KEY), then parses it as above.
void load_text_block(unsigned char* block, std::size_t length);

// Clears `text` and reads the texts from the end of the file at exe_path.
// A file that cannot be opened, has no trailer or whose block cannot be
// allocated leaves no texts. A trailer length beyond the start of the file
// is cut down to the whole file; one above max_text_block counts as a failed
// allocation. The block is kept for the rest of the run. A bundled game's
// executable carries the program, its data and their trailer after the text
// block: `end` (when 0 or more) is then where the game starts, and the text
// block ends there instead of at the end of the file.
void inicializa_textos(const char* exe_path, int64_t end = -1);
// Clears `text` and releases the block read by inicializa_textos (tests).
void clear_texts();

// Text of error n, or "(no text for this error)" when none was loaded for n
// (also for n outside 0..255). Never null.
const char* error_text(int n);
