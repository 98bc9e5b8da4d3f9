#pragma once
// The stats pass: finds the game's statistics tables in this process's memory and turns them into
// a map from stat keys to completion percentages plus the play-time counters.
//
// The tables are found by shape alone. A block is a 16-byte-aligned header whose first word is
// the low 32 bits of its own address and whose second word is the byte size of what follows. One
// block (the key block) lists the game's stat keys; a block holding the first marker says, by the
// marker's index, which entries of four parallel blocks (a chain A, B, C, D) are percentages: A
// holds the kind, B the index into the key block, C a zero and D the float value. The play time
// sits in a second chain of the same block, found through the second marker.
//
// Memory is read through a region source: the Windows one walks the address space and reads with
// the fault-tolerant process-memory read, so a region freed meanwhile is simply passed over.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "stats/stats_types.h"

namespace ach {

inline constexpr uint32_t kStatsFirstMarker = 0xD3526971;
inline constexpr uint32_t kStatsSecondMarker = 0xFCF37417;
// Words of a block looked at for keys and markers.
inline constexpr uint32_t kStatsWindowWords = 8192;
inline constexpr uint64_t kStatsRegionMin = uint64_t{1} << 20;
inline constexpr uint64_t kStatsRegionMax = uint64_t{128} << 20;

// One region of the address space as the system describes it.
struct MemoryRegion {
  uint64_t base = 0;
  uint64_t size = 0;
  bool committed = false;
  bool private_memory = false;
  bool read_write = false;  // exactly read-write: no execute, copy-on-write or guard
  bool operator==(const MemoryRegion&) const = default;
};

// The regions a pass reads: committed, private, exactly read-write, 1 MiB to 128 MiB.
bool stats_region_eligible(const MemoryRegion& region);

// The offset in `bytes` of the first 32-bit word equal to `value` among those whose address is a
// multiple of 4 (the first byte lies at `address`), or nothing.
std::optional<uint64_t> find_aligned_word(std::span<const uint8_t> bytes, uint64_t address, uint32_t value);

class RegionSource {
 public:
  virtual ~RegionSource() = default;
  // The regions of the address space from 0x10000 upward.
  virtual std::vector<MemoryRegion> regions() = 0;
  // The region's bytes, read whole; valid until the next read. Nothing when it cannot be read.
  virtual std::optional<std::span<const uint8_t>> read(const MemoryRegion& region) = 0;
  // The region's bytes as read() gives them, for a region that matters only when one of its
  // aligned words equals `word`: a source that copies memory may search each piece as it arrives
  // and give nothing, keeping none of it, when none does. This one gives read().
  virtual std::optional<std::span<const uint8_t>> read_holding(const MemoryRegion& region, uint32_t) {
    return read(region);
  }
};

// Kept between passes: the base of the region in which the last pass found the tables, read first
// next time so that a later pass usually reads that one region only.
struct StatsPassMemory {
  std::optional<uint64_t> remembered_region;
};

// Reads the eligible regions in address order (the remembered one first) and gives the first
// region's tables that decode. Only regions holding the first marker are decoded, so the others
// are read through read_holding; the remembered region, which usually holds the tables, is read
// whole at once.
std::optional<StatsSnapshot> run_stats_pass(RegionSource& source, std::span<const uint32_t> wanted,
                                            StatsPassMemory& memory);

// The tables of one region whose first byte lies at address `base`, or nothing. Never reads
// outside `bytes`; the work on hostile memory is bounded (see stats_pass.cpp).
std::optional<StatsSnapshot> decode_stats_region(std::span<const uint8_t> bytes, uint64_t base,
                                                 std::span<const uint32_t> wanted);

}  // namespace ach
