#include "stats/region_source_win.h"

#include <windows.h>

#include <algorithm>

#include "hook/process_win.h"

namespace ach {

namespace {

// More regions than any process has; a walk that keeps going is given up here.
constexpr size_t kMaxRegions = 1u << 20;

// A region is read whole, in pieces: one read of 128 MiB holds Wine's server (which carries every
// thread's system calls) for a sixth of a second, pieces of 1 MiB let the game's threads through
// and read faster.
constexpr uint64_t kReadPiece = uint64_t{1} << 20;

}  // namespace

ProcessRegionSource::~ProcessRegionSource() {
  if (buffer_) VirtualFree(buffer_, 0, MEM_RELEASE);
}

std::vector<MemoryRegion> ProcessRegionSource::regions() {
  std::vector<MemoryRegion> out;
  uint64_t address = 0x10000;
  while (out.size() < kMaxRegions) {
    MEMORY_BASIC_INFORMATION mbi{};
    if (VirtualQuery(reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), &mbi, sizeof mbi) == 0) break;
    MemoryRegion r;
    r.base = reinterpret_cast<uintptr_t>(mbi.BaseAddress);
    r.size = mbi.RegionSize;
    r.committed = mbi.State == MEM_COMMIT;
    r.private_memory = mbi.Type == MEM_PRIVATE;
    r.read_write = mbi.Protect == PAGE_READWRITE;
    out.push_back(r);
    const uint64_t next = r.base + r.size;
    if (next <= address) break;
    address = next;
  }
  return out;
}

std::optional<std::span<const uint8_t>> ProcessRegionSource::read(const MemoryRegion& region) {
  if (region.size == 0) return std::nullopt;
  if (region.size > capacity_) {
    if (buffer_) VirtualFree(buffer_, 0, MEM_RELEASE);
    buffer_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, region.size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    capacity_ = buffer_ ? region.size : 0;
    if (!buffer_) return std::nullopt;
  }
  // A region freed since the walk may now be this very buffer: it is not the game's memory.
  const uint64_t own = reinterpret_cast<uintptr_t>(buffer_);
  if (region.base < own + capacity_ && own < region.base + region.size) return std::nullopt;
  for (uint64_t off = 0; off < region.size; off += kReadPiece) {
    const uint64_t n = std::min(kReadPiece, region.size - off);
    if (!read_process_memory(region.base + off, std::span<uint8_t>(buffer_ + off, n))) return std::nullopt;
  }
  return std::span<const uint8_t>(buffer_, region.size);
}

}  // namespace ach
