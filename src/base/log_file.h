#pragma once
// The log's file handle, one implementation per platform (log_file_win.cpp, or POSIX in log.cpp).
#include <cstddef>
#include <filesystem>

namespace ach::log_file {

struct Handle;

// Open for appending, create if missing, never truncate. Nothing on failure.
Handle* open(const std::filesystem::path& path) noexcept;
// One write call of the whole buffer; false when it failed or came up short.
bool write(Handle* h, const char* data, std::size_t size) noexcept;
void close(Handle* h) noexcept;

}  // namespace ach::log_file
