#include <windows.h>

#include "runtime/platform_win.h"
#include "runtime/runtime.h"
#include "runtime/runtime_thread.h"

namespace ach {

void run_runtime_thread(ReportReceiver reports, std::filesystem::path data_folder) {
  try {
    std::unique_ptr<RuntimePlatform> platform = make_windows_runtime_platform();
    std::unique_ptr<GameReader> game = make_process_game_reader();
    run_runtime(*platform, std::move(reports), std::move(data_folder), game.get());
  } catch (...) {
    // Only the start can end up here (each pass catches its own failures). The thread stays,
    // idle, so that nothing it owned is torn down under the game.
  }
  for (;;) Sleep(1000);
}

}  // namespace ach
