#pragma once
// The few file operations whose exact system behaviour the overlay's files depend on: a write that
// reaches the disk, a rename that replaces its target in one step, the one atomic write built from
// them, and the system's own error text. Windows versions live in file_ops_win.cpp, the others in
// file_ops.cpp.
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
// The one way the overlay writes a file in its data folder (progress, settings, copies, migration,
// pictures): the bytes go whole to the temporary file `tmp` (`path` with ".tmp" added when none is
// given), are flushed to the disk, and the temporary file is then renamed over `path`. Whatever cuts
// it short (a full disk, the game killed), `path` holds its old or its new whole content; nothing
// writes a file in place. KeepExisting refuses to touch a `path` that already exists. On failure the
// temporary file is removed and `path` is as it was.
std::error_code write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                  const std::filesystem::path& tmp = {},
                                  CopyMode mode = CopyMode::Replace) noexcept;
// Copies the bytes of `from` to `to` through write_file_atomic with the temporary file `tmp`.
std::error_code copy_file_through(const std::filesystem::path& from, const std::filesystem::path& to,
                                  const std::filesystem::path& tmp, CopyMode mode) noexcept;
// The system's message for an error, one line, followed by " (os error N)".
std::string error_text(const std::error_code& ec);

}  // namespace ach
