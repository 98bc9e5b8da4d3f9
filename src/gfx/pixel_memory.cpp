#ifndef _WIN32
#include "gfx/pixel_memory.h"

#include <sys/mman.h>

namespace ach::pixel_memory {

// Reserved pages are mapped without access, so a write to a page never committed faults here as
// it would on Windows, instead of the kernel quietly backing it.
void* reserve(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

bool commit(void* at, size_t bytes) { return mprotect(at, bytes, PROT_READ | PROT_WRITE) == 0; }

void decommit(void* at, size_t bytes) {
  madvise(at, bytes, MADV_DONTNEED);
  mprotect(at, bytes, PROT_NONE);
}

void release(void* at, size_t bytes) { munmap(at, bytes); }

}  // namespace ach::pixel_memory
#endif
