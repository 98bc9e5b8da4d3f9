#include "stats/stats_slot.h"

namespace ach {

bool StatsSlot::try_begin() {
  bool expected = false;
  return busy_.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
}

void StatsSlot::cancel() { busy_.store(false, std::memory_order_release); }

void StatsSlot::publish(StatsSnapshot snapshot) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = std::move(snapshot);
  }
  busy_.store(false, std::memory_order_release);
}

std::optional<StatsSnapshot> StatsSlot::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<StatsSnapshot> out = std::move(pending_);
  pending_.reset();
  return out;
}

StatsSlot& stats_slot() {
  static StatsSlot slot;
  return slot;
}

StatsPassMemory& stats_pass_memory() {
  // Touched by one stats thread at a time: the busy flag orders one pass after the other.
  static StatsPassMemory memory;
  return memory;
}

void run_stats_thread(RegionSource& source, StatsSlot& slot, StatsPassMemory& memory,
                      std::span<const uint32_t> wanted) noexcept {
  std::optional<StatsSnapshot> found;
  try {
    found = run_stats_pass(source, wanted, memory);
  } catch (...) {
    // Out of memory for a region's buffer: this pass found nothing.
    found.reset();
  }
  try {
    slot.publish(found ? std::move(*found) : StatsSnapshot{});
  } catch (...) {
    slot.cancel();
  }
}

}  // namespace ach
