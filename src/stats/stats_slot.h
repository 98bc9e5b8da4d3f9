#pragma once
// Where a stats pass leaves its result for the runtime thread: one process-wide snapshot behind a
// mutex, and the busy flag that keeps at most one pass running.
#include <atomic>
#include <mutex>
#include <optional>
#include <span>

#include "stats/stats_pass.h"
#include "stats/stats_types.h"

namespace ach {

class StatsSlot {
 public:
  // Sets the busy flag; false when a pass is still running.
  bool try_begin();
  // Clears the busy flag of a pass that could not be started.
  void cancel();
  bool busy() const { return busy_.load(std::memory_order_acquire); }
  // Stores a pass's result (replacing one not taken yet), then clears the busy flag.
  void publish(StatsSnapshot snapshot);
  // The result published since the last take, if any.
  std::optional<StatsSnapshot> take();

 private:
  std::mutex mutex_;
  std::optional<StatsSnapshot> pending_;
  std::atomic<bool> busy_{false};
};

// The process's slot and the memory its passes keep between them.
StatsSlot& stats_slot();
StatsPassMemory& stats_pass_memory();

// The stats thread's body: one pass over `source` with the wanted keys, its result (an empty
// snapshot when nothing was found) stored in the slot, the busy flag cleared last. Never throws.
void run_stats_thread(RegionSource& source, StatsSlot& slot, StatsPassMemory& memory,
                      std::span<const uint32_t> wanted) noexcept;

}  // namespace ach
