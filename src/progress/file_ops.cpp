/*
 * Reads, writes and renames whole files, reporting failures as error codes. The POSIX calls sit
 * inside the `_WIN32` guard; the functions after it are built on every platform and reach the
 * system only through those primitives and std::filesystem. A copy reads the source into memory,
 * writes and flushes a temporary file, then renames that onto the target, so the target's name
 * never leads to half-written content.
 */
#include "progress/file_ops.h"

#include "base/fmt.h"
#include "progress/text_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace ach {

#ifndef _WIN32
namespace {
// Call it straight after the failing call: a later system call may overwrite errno.
std::error_code last_errno() { return std::error_code(errno, std::generic_category()); }
}  // namespace

std::error_code write_file_flushed(const std::filesystem::path& path, std::string_view bytes) noexcept {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return last_errno();
  std::error_code ec;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ec = last_errno();
      break;
    }
    // A write may take only part of the bytes: if 4096 of 10000 go out, the next round starts at
    // offset 4096 with 5904 left.
    done += static_cast<std::size_t>(n);
  }
  if (!ec && ::fsync(fd) != 0) ec = last_errno();
  // Closing can report a write error too, but an earlier error is kept as the first cause.
  if (::close(fd) != 0 && !ec) ec = last_errno();
  return ec;
}

std::optional<std::string> read_file_bytes(const std::filesystem::path& path, std::error_code& ec) {
  ec.clear();
  try {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      ec = last_errno();
      return std::nullopt;
    }
    std::string bytes;
    char buf[16384];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // Taken before close, which could change errno.
        ec = last_errno();
        ::close(fd);
        return std::nullopt;
      }
      // Zero means end of file, so an empty file gives an empty string, not nullopt.
      if (n == 0) break;
      bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
  } catch (...) {
    ec = std::make_error_code(std::errc::not_enough_memory);
    return std::nullopt;
  }
}

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) noexcept {
  if (::rename(from.c_str(), to.c_str()) != 0) return last_errno();
  return {};
}

std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) noexcept {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // Only these two errors lead to the fallback; any other, such as EEXIST for a taken name, is
  // final.
  if (errno != EINVAL && errno != ENOSYS) return last_errno();
  // A file system without the no-replace rename: a hard link refuses an existing name just as well.
  if (::link(from.c_str(), to.c_str()) != 0) return last_errno();
  ::unlink(from.c_str());
  return {};
}

std::string error_text(const std::error_code& ec) {
  std::string text = ec.message();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return format("{} (os error {})", text, ec.value());
}
#endif

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
  std::error_code ignored;
  return read_file_bytes(path, ignored);
}

std::error_code write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                  const std::filesystem::path& tmp_name, CopyMode mode) noexcept {
  try {
    std::filesystem::path tmp = tmp_name;
    if (tmp.empty()) {
      tmp = path;
      // Appends to the file name, so "progress.txt" becomes "progress.txt.tmp" in the same folder;
      // rename cannot cross file systems.
      tmp += ".tmp";
    }
    std::error_code ec = write_file_flushed(tmp, bytes);
    // The rename waits for a successful flush; otherwise the name could point at content not yet
    // on the disk.
    if (!ec) ec = mode == CopyMode::Replace ? replace_file(tmp, path) : rename_no_replace(tmp, path);
    if (ec) {
      std::error_code ignored;
      std::filesystem::remove(tmp, ignored);
    }
    return ec;
  } catch (...) {
    return std::make_error_code(std::errc::not_enough_memory);
  }
}

std::error_code copy_file_through(const std::filesystem::path& from, const std::filesystem::path& to,
                                  const std::filesystem::path& tmp, CopyMode mode) noexcept {
  std::error_code ec;
  auto bytes = read_file_bytes(from, ec);
  if (!bytes) return ec ? ec : std::make_error_code(std::errc::io_error);
  return write_file_atomic(to, *bytes, tmp, mode);
}

}  // namespace ach
