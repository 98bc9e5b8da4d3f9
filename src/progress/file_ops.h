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
// Renames `from` to `to` only when nothing of that name exists; an existing `to` is an error and
// stays as it was.
std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) noexcept;

enum class CopyMode { Replace, KeepExisting };
// Copies the bytes of `from` to `to` through the temporary file `tmp` (written whole, flushed, then
// renamed), so that `to` is never seen half-written, also when the process dies in the middle.
// KeepExisting refuses to touch a `to` that already exists.
std::error_code copy_file_through(const std::filesystem::path& from, const std::filesystem::path& to,
                                  const std::filesystem::path& tmp, CopyMode mode) noexcept;
// The system's message for an error, one line, followed by " (os error N)".
std::string error_text(const std::error_code& ec);

}  // namespace ach
