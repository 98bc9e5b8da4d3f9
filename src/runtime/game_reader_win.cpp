/*
 * Wires SlotGameReader to this process: each pass gets a new region source, each save lookup
 * rereads the environment.
 */
#include "runtime/data_folder.h"
#include "runtime/game_reader.h"
#include "runtime/host_folders.h"
#include "stats/region_source_win.h"

namespace ach {

std::unique_ptr<GameReader> make_process_game_reader() {
  return std::make_unique<SlotGameReader>(
      stats_slot(), stats_pass_memory(), [] { return std::make_unique<ProcessRegionSource>(); },
      [] { return save_roots(process_env); });
}

}  // namespace ach
