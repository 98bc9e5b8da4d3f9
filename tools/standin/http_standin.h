#pragma once
// Shared between the stand-in HTTP library and the stand-in game: what the library received.
#include <cstdint>

struct StandinCall {
  uint32_t kind;      // 0 bytes, 1 string
  void* call;         // call handle as received
  const void* data;   // body pointer as received
  uint32_t size;      // size as received (bytes), or strlen (string, 0 for null)
  uint64_t hash;      // FNV-1a of the body bytes as the library saw them
  int32_t result;     // what the library returned
};

inline uint64_t standin_hash(const void* p, uint64_t n) {
  uint64_t h = 1469598103934665603ull;
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (uint64_t i = 0; b && i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}
