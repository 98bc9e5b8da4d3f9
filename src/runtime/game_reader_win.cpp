#include <windows.h>

#include "runtime/data_folder.h"
#include "runtime/game_reader.h"
#include "runtime/host_folders.h"
#include "stats/region_source_win.h"

namespace ach {

std::unique_ptr<GameReader> make_process_game_reader() {
  return std::make_unique<SlotGameReader>(
      stats_slot(), stats_pass_memory(),
      [] {
        // Called on the stats thread as it starts: a pass may read gigabytes of the game's memory,
        // so it runs in background processing mode, which lowers its I/O and memory priority (and
        // its scheduling priority) below the game's threads. The thread ends after its pass.
        SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN);
        return std::make_unique<ProcessRegionSource>();
      },
      [] { return save_roots(process_env); });
}

}  // namespace ach
