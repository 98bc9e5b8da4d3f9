#pragma once
#include <filesystem>

#include "progress/report.h"

namespace ach {

// The runtime thread's body (Windows shell): owns everything shown; never returns.
void run_runtime_thread(ReportReceiver reports, std::filesystem::path data_folder);

}  // namespace ach
