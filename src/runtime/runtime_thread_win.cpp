#include <windows.h>

#include "runtime/platform_win.h"
#include "runtime/runtime.h"
#include "runtime/runtime_thread.h"
#include "win/overlay_win.h"

namespace ach {

void run_runtime_guarded(const std::function<void()>& body) noexcept {
  try {
    body();
  } catch (...) {
    // Only the start can end up here (each pass catches its own failures).
  }
  // Nothing the thread owned is torn down under the game, but windows nobody serves would make
  // every message sent to them wait for ever: the overlays go, and whatever else this thread made
  // (a sound or imaging helper's window) keeps being answered.
  destroy_overlay_windows();
  for (;;) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
    pump_messages();
  }
}

void run_runtime_thread(ReportReceiver reports, std::filesystem::path data_folder) {
  run_runtime_guarded([&] {
    std::unique_ptr<RuntimePlatform> platform = make_windows_runtime_platform();
    std::unique_ptr<GameReader> game = make_process_game_reader();
    run_runtime(*platform, std::move(reports), std::move(data_folder), game.get());
  });
}

}  // namespace ach
