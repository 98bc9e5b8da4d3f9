#pragma once
// What the completion tab reads from the game: its statistics, found by a stats pass on a
// short-lived thread of its own, and the header of its newest save.
#include <functional>
#include <memory>
#include <optional>

#include "runtime/platform.h"
#include "saves/saves.h"
#include "stats/stats_pass.h"
#include "stats/stats_slot.h"
#include "stats/stats_types.h"

namespace ach {

class GameReader {
 public:
  virtual ~GameReader() = default;
  // Starts a stats pass on a thread of its own unless one is still running; false when none was
  // started.
  virtual bool start_stats_pass(RuntimePlatform& platform) = 0;
  // The snapshot a pass published since the last call, if any.
  virtual std::optional<StatsSnapshot> take_stats() = 0;
  // The newest save's header and time, or nothing.
  virtual std::optional<SaveInfo> newest_save() = 0;
};

// Passes over the regions a fresh source gives (made on the stats thread as it starts), one at a
// time through the slot's busy flag, and saves under the roots a function gives (read anew on
// every call).
class SlotGameReader : public GameReader {
 public:
  using RegionsFn = std::function<std::unique_ptr<RegionSource>()>;
  using RootsFn = std::function<std::vector<std::filesystem::path>()>;
  SlotGameReader(StatsSlot& slot, StatsPassMemory& memory, RegionsFn regions, RootsFn roots)
      : slot_(slot), memory_(memory), regions_(std::move(regions)), roots_(std::move(roots)) {}

  bool start_stats_pass(RuntimePlatform& platform) override;
  std::optional<StatsSnapshot> take_stats() override { return slot_.take(); }
  std::optional<SaveInfo> newest_save() override;

 private:
  StatsSlot& slot_;
  StatsPassMemory& memory_;
  RegionsFn regions_;
  RootsFn roots_;
};

// The DLL's reader: this process's memory and the host programs' save folders (Windows build).
std::unique_ptr<GameReader> make_process_game_reader();

}  // namespace ach
