// Placeholder until the import-slot hook lands: the thread ends at once.
#include "hook/hook_thread.h"

namespace ach {

void run_hook_thread(ReportSender sender, LogFn log) {
  (void)sender;
  (void)log;
}

}  // namespace ach
