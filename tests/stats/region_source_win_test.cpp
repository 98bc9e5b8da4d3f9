// The stats pass over this very process: tables laid out in memory of its own are found, and
// regions that are freed or locked while passes read them never fault the process.
#include "stats/region_source_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "../../tools/standin/stats_tables.h"
#include "stats/goals.h"

namespace ach {
namespace {

standin::StatsTables full_tables() {
  standin::StatsTables t;
  for (size_t i = 0; i < kGoalCount; ++i) t.values.push_back({wanted_stat_keys()[i], static_cast<float>(i)});
  t.total = 12'345'678;
  return t;
}

// Counts what the real source reads.
struct Counting : RegionSource {
  ProcessRegionSource inner;
  std::vector<uint64_t> reads;
  std::vector<MemoryRegion> regions() override { return inner.regions(); }
  std::optional<std::span<const uint8_t>> read(const MemoryRegion& r) override {
    reads.push_back(r.base);
    return inner.read(r);
  }
};

uint8_t* alloc_tables(size_t size, uint64_t offset, const standin::StatsTables& t) {
  auto* p = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (p) standin::lay_out_stats_tables(std::span<uint8_t>(p, size), reinterpret_cast<uintptr_t>(p), offset, t);
  return p;
}

TEST(ProcessRegionSource, FindsTablesInThisProcessAndRemembersTheirRegion) {
  const size_t size = 3 << 20;
  uint8_t* p = alloc_tables(size, size - 64 * 1024, full_tables());
  ASSERT_NE(p, nullptr);
  Counting source;
  StatsPassMemory memory;
  auto snap = run_stats_pass(source, wanted_stat_keys(), memory);
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->line_count(), kGoalCount);
  EXPECT_EQ(snap->play_time.total, 12'345'678u);
  EXPECT_EQ(memory.remembered_region, reinterpret_cast<uintptr_t>(p));

  source.reads.clear();
  ASSERT_TRUE(run_stats_pass(source, wanted_stat_keys(), memory));
  EXPECT_EQ(source.reads, std::vector<uint64_t>{reinterpret_cast<uintptr_t>(p)});

  // Read-only, executable or guarded memory is not read.
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(p, size, PAGE_READONLY, &old));
  EXPECT_FALSE(run_stats_pass(source, wanted_stat_keys(), memory));
  ASSERT_TRUE(VirtualProtect(p, size, PAGE_READWRITE | PAGE_GUARD, &old));
  EXPECT_FALSE(run_stats_pass(source, wanted_stat_keys(), memory));
  VirtualFree(p, 0, MEM_RELEASE);
}

TEST(ProcessRegionSource, ARegionSearchedPieceByPieceIsFoundWhereverItsMarkerLies) {
  // Two and a quarter pieces, the region's one first marker as the last word of a piece, the first
  // of the next, inside the short last piece, and as the region's last word.
  const uint64_t piece = kStatsReadPiece;
  const size_t size = 2 * piece + piece / 4;
  standin::StatsTables t;
  for (size_t i = 0; i < 24; ++i) t.values.push_back({wanted_stat_keys()[i], static_cast<float>(i)});
  for (uint64_t marker_at : {piece - 4, piece, 2 * piece - 4, 2 * piece, 2 * piece + 4096, size - 4}) {
    SCOPED_TRACE(marker_at);
    auto* p = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(p, nullptr);
    const uint64_t base = reinterpret_cast<uintptr_t>(p);
    ASSERT_NE(standin::lay_out_stats_tables_marker_at(std::span<uint8_t>(p, size), base, 4096, t, marker_at), 0u);
    const MemoryRegion region{base, size, true, true, true};

    ProcessRegionSource source;
    auto bytes = source.read_holding(region, kStatsFirstMarker);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), size);
    auto snap = decode_stats_region(*bytes, base, wanted_stat_keys());
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->line_count(), 24u);

    // The whole pass, which searches every region but a remembered one this way.
    ProcessRegionSource fresh;
    StatsPassMemory memory;
    snap = run_stats_pass(fresh, wanted_stat_keys(), memory);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->line_count(), 24u);
    EXPECT_EQ(memory.remembered_region, base);

    std::memset(p + marker_at, 0, 4);
    EXPECT_FALSE(source.read_holding(region, kStatsFirstMarker));
    VirtualFree(p, 0, MEM_RELEASE);
  }
}

TEST(ProcessRegionSource, RegionsFreedOrLockedWhilePassesReadThemNeverFault) {
  // Listed, then freed before the read: the read gives nothing.
  uint8_t* p = alloc_tables(2 << 20, 4096, full_tables());
  ASSERT_NE(p, nullptr);
  ProcessRegionSource source;
  MemoryRegion listed{};
  for (const MemoryRegion& r : source.regions())
    if (r.base == reinterpret_cast<uintptr_t>(p)) listed = r;
  ASSERT_EQ(listed.base, reinterpret_cast<uintptr_t>(p));
  VirtualFree(p, 0, MEM_RELEASE);
  EXPECT_FALSE(source.read(listed));
  EXPECT_FALSE(source.read_holding(listed, kStatsFirstMarker));

  // A thread that keeps allocating, locking, unlocking and freeing regions with tables in them,
  // beside passes over the whole process.
  std::atomic<bool> stop{false};
  std::atomic<int> churns{0};
  std::thread churn([&] {
    uint32_t round = 0;
    while (!stop.load()) {
      const size_t size = (1 + round % 4) << 20;
      uint8_t* q = alloc_tables(size, size / 2, full_tables());
      if (q) {
        DWORD old = 0;
        VirtualProtect(q, size, PAGE_NOACCESS, &old);
        VirtualProtect(q, size, PAGE_READWRITE, &old);
        VirtualFree(q, 0, MEM_RELEASE);
      }
      ++round;
      churns.fetch_add(1);
    }
  });
  StatsPassMemory memory;
  int passes = 0;
  while (passes < 40 || churns.load() < 40) {
    ProcessRegionSource fresh;
    (void)run_stats_pass(fresh, wanted_stat_keys(), memory);
    ++passes;
  }
  stop.store(true);
  churn.join();
  SUCCEED() << passes << " passes beside " << churns.load() << " region changes";
}

}  // namespace
}  // namespace ach
