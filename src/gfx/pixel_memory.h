// Address space reserved for a large pixel array, with memory committed behind it a page at a
// time: a page costs memory (the process's private bytes) only from its commit on. POSIX here in
// pixel_memory.cpp, Windows in pixel_memory_win.cpp.
#pragma once

#include <cstddef>

namespace ach::pixel_memory {

inline constexpr size_t kPage = 4096;

// A range of `bytes` (a multiple of kPage), nothing committed; null when it cannot be had.
void* reserve(size_t bytes);
// Commits [at, at + bytes) of a reserved range (both multiples of kPage); new pages read as zero.
// False when the system has no memory for them.
bool commit(void* at, size_t bytes);
// Hands the memory of [at, at + bytes) back; the range stays reserved and may be committed again.
void decommit(void* at, size_t bytes);
// Gives up a whole range as reserve returned it.
void release(void* at, size_t bytes);

}  // namespace ach::pixel_memory
