#pragma once
// This process's address space as the stats pass reads it (Windows build only): VirtualQuery from
// 0x10000 upward, each region read whole through the fault-tolerant process-memory read into one
// buffer of the source's own, which is never read as a region itself.
#include <cstdint>

#include "stats/stats_pass.h"

namespace ach {

class ProcessRegionSource : public RegionSource {
 public:
  ProcessRegionSource() = default;
  ~ProcessRegionSource() override;
  ProcessRegionSource(const ProcessRegionSource&) = delete;
  ProcessRegionSource& operator=(const ProcessRegionSource&) = delete;

  std::vector<MemoryRegion> regions() override;
  std::optional<std::span<const uint8_t>> read(const MemoryRegion& region) override;

 private:
  uint8_t* buffer_ = nullptr;
  uint64_t capacity_ = 0;
};

}  // namespace ach
