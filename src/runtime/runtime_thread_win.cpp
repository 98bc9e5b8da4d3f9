#include <windows.h>

#include "runtime/platform_win.h"
#include "runtime/runtime.h"
#include "runtime/runtime_thread.h"

namespace ach {

void run_runtime_thread(ReportReceiver reports, std::filesystem::path data_folder) {
  try {
    std::unique_ptr<RuntimePlatform> platform = make_windows_runtime_platform();
    run_runtime(*platform, std::move(reports), std::move(data_folder));
  } catch (...) {
    // Only the start can end up here (each pass catches its own failures). The thread stays,
    // idle, so that nothing it owned is torn down under the game.
  }
  for (;;) Sleep(1000);
}

}  // namespace ach
