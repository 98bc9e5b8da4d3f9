// The hook thread: stores the report sender, then searches, waits for binding, tests and writes
// the import slots through the Windows platform.
#include "hook/hook_thread.h"

#include "hook/hook_search.h"
#include "hook/process_win.h"
#include "hook/body_detour.h"

namespace ach {

void run_hook_thread(ReportSender sender, LogFn log) {
  try {
    // Stored before any slot can lead to a detour; a sender offered a second time is dropped.
    set_report_sender(std::move(sender));
    WinHookPlatform platform;
    HookSearch(platform, std::move(log)).run();
  } catch (...) {
    // Nothing has been written unless the write itself finished: the game stays as it was.
  }
}

}  // namespace ach
