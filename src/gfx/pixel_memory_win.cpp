#include "gfx/pixel_memory.h"

#include <windows.h>

namespace ach::pixel_memory {

void* reserve(size_t bytes) { return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS); }

bool commit(void* at, size_t bytes) { return VirtualAlloc(at, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr; }

void decommit(void* at, size_t bytes) { VirtualFree(at, bytes, MEM_DECOMMIT); }

void release(void* at, size_t) { VirtualFree(at, 0, MEM_RELEASE); }

}  // namespace ach::pixel_memory
