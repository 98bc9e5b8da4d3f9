#include "runtime/game_reader.h"

#include "stats/goals.h"

namespace ach {

bool SlotGameReader::start_stats_pass(RuntimePlatform& platform) {
  if (!slot_.try_begin()) return false;
  StatsSlot* slot = &slot_;
  StatsPassMemory* memory = &memory_;
  bool started = false;
  try {
    started = platform.start_thread([slot, memory, regions = regions_] {
      std::unique_ptr<RegionSource> source;
      try {
        source = regions();
      } catch (...) {
        // no regions to read: the pass is given up below
      }
      if (source) {
        run_stats_thread(*source, *slot, *memory, wanted_stat_keys());
      } else {
        slot->cancel();
      }
    });
  } catch (...) {
    started = false;
  }
  if (!started) slot_.cancel();
  return started;
}

std::optional<SaveInfo> SlotGameReader::newest_save() {
  try {
    return find_newest_save(roots_());
  } catch (...) {
    // Out of memory while listing folders: no save this time.
    return std::nullopt;
  }
}

}  // namespace ach
