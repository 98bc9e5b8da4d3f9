#pragma once
#include "base/log.h"
#include "progress/report.h"

namespace ach {

// The hook thread's body (Windows only): stores the report sender, finds the game module that
// imports the HTTP body functions, and redirects their import slots. Returns when done or given up.
void run_hook_thread(ReportSender sender, LogFn log);

}  // namespace ach
