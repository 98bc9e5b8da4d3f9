// Placeholder until the runtime loop lands: keeps the receiver alive and idles.
#include <windows.h>

#include "runtime/runtime_thread.h"

namespace ach {

void run_runtime_thread(ReportReceiver reports, std::filesystem::path data_folder) {
  (void)data_folder;
  for (;;) {
    while (reports.try_receive()) {
    }
    Sleep(40);
  }
}

}  // namespace ach
