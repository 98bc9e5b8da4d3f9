#pragma once
// The few file operations whose exact system behaviour the progress store depends on: a write that
// reaches the disk, a rename that replaces its target in one step, and the system's own error text.
// Windows versions live in file_ops_win.cpp, the others in file_ops.cpp.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace ach {

// Creates or truncates the file, writes all bytes and flushes them to the disk before closing.
std::error_code write_file_flushed(const std::filesystem::path& path, std::string_view bytes) noexcept;
// Renames `from` onto `to`, replacing an existing `to` atomically: a reader sees the old or the new file.
std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) noexcept;
// Copies the bytes of `from` to `to`, replacing a file of that name.
std::error_code copy_file_replacing(const std::filesystem::path& from,
                                    const std::filesystem::path& to) noexcept;
// The system's message for an error, one line, followed by " (os error N)".
std::string error_text(const std::error_code& ec);

}  // namespace ach
