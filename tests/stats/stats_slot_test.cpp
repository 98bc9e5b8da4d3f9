// The stats slot between the stats thread and the runtime thread, and the thread's body.
#include "stats/stats_slot.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "stats/goals.h"

namespace ach {
namespace {

// Takes a StatsSlot through its cycle of try_begin, then publish or cancel, then take, first by
// hand on one thread and then with run_stats_thread doing the publishing. The two sources are two
// ways a pass can end without data: regions() throws, or it lists a region whose read yields
// nothing.
struct ThrowingSource : RegionSource {
  std::vector<MemoryRegion> regions() override { throw std::bad_alloc(); }
  std::optional<std::span<const uint8_t>> read(const MemoryRegion&) override { return std::nullopt; }
};

struct EmptySource : RegionSource {
  std::vector<MemoryRegion> regions() override { return {{0x10000000, 1 << 20, true, true, true}}; }
  std::optional<std::span<const uint8_t>> read(const MemoryRegion&) override { return std::nullopt; }
};

TEST(StatsSlot, OnePassAtATimeEachResultTakenOnce) {
  StatsSlot slot;
  EXPECT_FALSE(slot.take());
  ASSERT_TRUE(slot.try_begin());
  EXPECT_TRUE(slot.busy());
  EXPECT_FALSE(slot.try_begin());
  StatsSnapshot s;
  s.values[7] = 1.5f;
  slot.publish(s);
  EXPECT_FALSE(slot.busy());
  EXPECT_EQ(slot.take(), s);
  EXPECT_FALSE(slot.take());
  ASSERT_TRUE(slot.try_begin());
  slot.cancel();
  EXPECT_FALSE(slot.busy());
}

TEST(StatsSlot, TheThreadPublishesAnEmptySnapshotWhenNothingIsFoundOrTheSourceFails) {
  StatsSlot slot;
  StatsPassMemory memory;
  for (int i = 0; i < 2; ++i) {
    // Claimed before the thread starts; the second round can claim only because the first one left
    // the slot free.
    ASSERT_TRUE(slot.try_begin());
    EmptySource empty;
    ThrowingSource throwing;
    RegionSource& source = i == 0 ? static_cast<RegionSource&>(empty) : throwing;
    std::thread t([&] { run_stats_thread(source, slot, memory, wanted_stat_keys()); });
    // Joining first means the checks below see a finished pass instead of racing it.
    t.join();
    EXPECT_FALSE(slot.busy());
    auto got = slot.take();
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->empty());
  }
}

}  // namespace
}  // namespace ach
