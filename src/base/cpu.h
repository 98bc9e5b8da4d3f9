// What the processor we run on offers beyond the x86-64 baseline the build targets, asked once.
#pragma once

#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__)
#include <cpuid.h>
#define ACH_HAVE_VEX 1
#endif

namespace ach {

// True when the AVX instructions may be used: the processor has them and the system saves their
// registers across thread switches. Code built for them sits in functions marked
// __attribute__((target("avx"))) and is called only when this says so.
inline bool cpu_has_avx() {
#if defined(ACH_HAVE_VEX)
  static const bool has = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    if (!(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
    unsigned lo = 0, hi = 0;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (lo & 6u) == 6u;
  }();
  return has;
#else
  return false;
#endif
}

}  // namespace ach
