#pragma once
// Unaligned reads of 32- and 64-bit words from a byte buffer, in the machine's (little-endian) order.
#include <cstdint>
#include <cstring>

namespace ach {

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

}  // namespace ach
