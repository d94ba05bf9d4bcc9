// Inflating zlib streams whose expanded size is claimed by the data itself
// (a compressed file's header, a pack-file directory entry). The output
// buffer grows in pieces as bytes arrive, so a stream that claims much and
// holds little costs only what it holds, and no claim is trusted with an
// allocation of its own size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Inflates the zlib stream `in` (`size` bytes) into *out. False when the
// stream is damaged or incomplete, or gives more than `claimed` bytes (*out
// is then empty); a stream that ends before `claimed` gives what it holds.
bool inflate_bounded(const uint8_t* in, std::size_t size, std::size_t claimed, std::vector<uint8_t>* out);
