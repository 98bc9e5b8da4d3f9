#pragma once
// achievements.log: the one mutex-guarded sink. Every thread writes through write_log.
#include <filesystem>
#include <functional>
#include <string_view>

namespace ach {

// The logging callback handed to worker threads: one text line per call. LogFn(&write_log) is
// the one every thread gets.
using LogFn = std::function<void(std::string_view)>;

// Opens the log file for appending (created when missing, never truncated; on Windows shared for
// reading, writing and deletion) and makes it the sink. An earlier sink is closed first, so a
// second start-up in one process leaves no handle behind. On failure the sink is absent and every
// later line is skipped.
void open_log(const std::filesystem::path& path);

// Writes "[<unix seconds>] <message>\n" (0 seconds if the clock reads before the epoch) as one
// write, so lines from different threads never interleave. A failed write loses that line only;
// nothing ever escapes.
void write_log(std::string_view message) noexcept;

}  // namespace ach
