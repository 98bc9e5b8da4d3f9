#include "stats/region_source_win.h"

#include <windows.h>

#include <algorithm>

#include "hook/process_win.h"

namespace ach {

namespace {

// More regions than any process has; a walk that keeps going is given up here.
constexpr size_t kMaxRegions = 1u << 20;

bool overlaps(const MemoryRegion& region, const uint8_t* p, uint64_t size) {
  const uint64_t at = reinterpret_cast<uintptr_t>(p);
  return p && region.base < at + size && at < region.base + region.size;
}

}  // namespace

ProcessRegionSource::~ProcessRegionSource() {
  if (buffer_) VirtualFree(buffer_, 0, MEM_RELEASE);
  if (piece_) VirtualFree(piece_, 0, MEM_RELEASE);
}

bool ProcessRegionSource::own(const MemoryRegion& region) const {
  return overlaps(region, buffer_, capacity_) || overlaps(region, piece_, kStatsReadPiece);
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
  if (own(region)) return std::nullopt;
  for (uint64_t off = 0; off < region.size; off += kStatsReadPiece) {
    const uint64_t n = std::min(kStatsReadPiece, region.size - off);
    if (!read_process_memory(region.base + off, std::span<uint8_t>(buffer_ + off, n))) return std::nullopt;
  }
  return std::span<const uint8_t>(buffer_, region.size);
}

std::optional<std::span<const uint8_t>> ProcessRegionSource::read_holding(const MemoryRegion& region,
                                                                          uint32_t word) {
  // Pieces begin at multiples of 4 in address (and so never split an aligned word) when the
  // region does, as every region the system gives does (it begins on a page).
  if (region.size == 0 || region.base % 4 != 0) return read(region);
  if (!piece_) {
    piece_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, kStatsReadPiece, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!piece_) return std::nullopt;
  }
  if (own(region)) return std::nullopt;
  for (uint64_t off = 0; off < region.size; off += kStatsReadPiece) {
    const uint64_t n = std::min(kStatsReadPiece, region.size - off);
    const std::span<uint8_t> piece(piece_, n);
    if (!read_process_memory(region.base + off, piece)) return std::nullopt;
    // The region is read again whole: the pieces before this one are gone, and the tables around
    // the word can lie anywhere in it.
    if (find_aligned_word(piece, region.base + off, word)) return read(region);
  }
  return std::nullopt;
}

}  // namespace ach
