#pragma once
// achievements.log: the one mutex-guarded sink. Every thread writes through write_log.
#include <filesystem>
#include <functional>
#include <string_view>

namespace ach {

// The logging callback handed to worker threads: one text line per call.
using LogFn = std::function<void(std::string_view)>;

// Opens (appending, creating, never truncating) the log file and makes it the sink; an earlier
// sink is closed. On failure the sink is absent and logging is skipped.
void open_log(const std::filesystem::path& path);
// Writes "[<unix seconds>] <message>\n" in one write; never fails visibly.
void write_log(std::string_view message);

}  // namespace ach
