#pragma once
#include <filesystem>
#include <functional>

#include "progress/report.h"

namespace ach {

// The runtime thread's body (Windows shell): owns everything shown; never returns.
[[noreturn]] void run_runtime_thread(ReportReceiver reports, std::filesystem::path data_folder);

// Runs `body` (the runtime, which never returns) on this thread. Should it fail, the overlay
// windows go and the thread stays, answering whatever is sent to its other windows, so that no game
// thread that sends a message to the process's windows waits on it for ever.
[[noreturn]] void run_runtime_guarded(const std::function<void()>& body) noexcept;

}  // namespace ach
