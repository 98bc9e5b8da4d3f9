#include "progress/file_ops.h"

#include "base/fmt.h"
#include "progress/text_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace ach {

#ifndef _WIN32
namespace {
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
    done += static_cast<std::size_t>(n);
  }
  if (!ec && ::fsync(fd) != 0) ec = last_errno();
  if (::close(fd) != 0 && !ec) ec = last_errno();
  return ec;
}

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
  try {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buf[16384];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ::close(fd);
        return std::nullopt;
      }
      if (n == 0) break;
      bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
  } catch (...) {
    return std::nullopt;
  }
}

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) noexcept {
  if (::rename(from.c_str(), to.c_str()) != 0) return last_errno();
  return {};
}

std::error_code copy_file_replacing(const std::filesystem::path& from,
                                    const std::filesystem::path& to) noexcept {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  return ec;
}

std::string error_text(const std::error_code& ec) {
  std::string text = ec.message();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return format("{} (os error {})", text, ec.value());
}
#endif

}  // namespace ach
