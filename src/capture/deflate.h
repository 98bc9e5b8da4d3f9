// A zlib stream writer of our own: LZ77 over a 32 KiB window with hash chains and lazy matching,
// then dynamic Huffman blocks (a stored block where that is smaller). The shipped library links no
// compression library, and souvenirs of a 4K screen must stay a few megabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ach {

// The effort of the match search, as zlib's levels 1..9 mean it; 6 is zlib's own default.
struct DeflateEffort {
  uint32_t max_chain = 128;  // chain links followed per search
  uint32_t good_length = 8;  // a previous match this long shortens the next search to a quarter
  uint32_t nice_length = 128;  // a match this long ends the search
  uint32_t max_lazy = 16;      // a match this long is taken without looking one byte further
};

// The whole of `data` as one zlib stream (header, deflate blocks, Adler-32), appended to `out`.
void zlib_compress(const uint8_t* data, size_t size, std::vector<uint8_t>& out, const DeflateEffort& effort = {});

// Adler-32 of the bytes, continuing `adler` (1 starts a new sum).
uint32_t adler32(const uint8_t* data, size_t size, uint32_t adler = 1);

}  // namespace ach
