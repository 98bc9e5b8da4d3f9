#pragma once
// This process's address space as the stats pass reads it (Windows build only): VirtualQuery from
// 0x10000 upward, each region read through the fault-tolerant process-memory read in pieces of
// kStatsReadPiece bytes. A region is read whole into one buffer of the source's own; a region
// searched for a word is read a piece at a time into a second, small one, and read whole only
// once a piece holds the word. Neither buffer is ever read as a region itself.
#include <cstdint>

#include "stats/stats_pass.h"

namespace ach {

// A region is read in pieces: one read of 128 MiB holds Wine's server (which carries every
// thread's system calls) for a sixth of a second, pieces of 1 MiB let the game's threads through
// and read faster. A piece searched as it arrives is still in the processor's cache.
inline constexpr uint64_t kStatsReadPiece = uint64_t{1} << 20;

class ProcessRegionSource : public RegionSource {
 public:
  ProcessRegionSource() = default;
  ~ProcessRegionSource() override;
  ProcessRegionSource(const ProcessRegionSource&) = delete;
  ProcessRegionSource& operator=(const ProcessRegionSource&) = delete;

  std::vector<MemoryRegion> regions() override;
  std::optional<std::span<const uint8_t>> read(const MemoryRegion& region) override;
  std::optional<std::span<const uint8_t>> read_holding(const MemoryRegion& region, uint32_t word) override;

 private:
  // Whether the region overlaps either buffer: a region freed since the walk may now be one of
  // them, and that is not the game's memory.
  bool own(const MemoryRegion& region) const;

  uint8_t* buffer_ = nullptr;
  uint64_t capacity_ = 0;
  uint8_t* piece_ = nullptr;
};

}  // namespace ach
