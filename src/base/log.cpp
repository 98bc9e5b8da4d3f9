/*
 * Holds the process-wide log sink and, outside Windows, its POSIX file calls. One mutex covers
 * both replacing the handle and writing through it, so no thread writes to a handle that is being
 * closed. Until a log is opened, lines are dropped.
 */
#include "base/log.h"

#include <chrono>
#include <mutex>
#include <string>

#include "base/fmt.h"
#include "base/log_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace ach {

#ifndef _WIN32
namespace log_file {
struct Handle {
  int fd;
};

Handle* open(const std::filesystem::path& path) noexcept {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  Handle* h = new (std::nothrow) Handle{fd};
  // Without a Handle nobody could close the descriptor later.
  if (!h) ::close(fd);
  return h;
}

bool write(Handle* h, const char* data, std::size_t size) noexcept {
  ssize_t n = ::write(h->fd, data, size);
  return n >= 0 && static_cast<std::size_t>(n) == size;
}

void close(Handle* h) noexcept {
  ::close(h->fd);
  delete h;
}
}  // namespace log_file
#endif

namespace {
std::mutex g_log_mutex;
log_file::Handle* g_log = nullptr;
}  // namespace

void open_log(const std::filesystem::path& path) {
  // Opened before taking the lock, so writers do not wait for it.
  log_file::Handle* h = log_file::open(path);
  std::lock_guard<std::mutex> lock(g_log_mutex);
  if (g_log) log_file::close(g_log);
  g_log = h;
}

void write_log(std::string_view message) noexcept {
  // Building the line may allocate and throw, which in a noexcept function would end the process.
  try {
    std::lock_guard<std::mutex> lock(g_log_mutex);
    if (!g_log) return;
    auto now = std::chrono::system_clock::now().time_since_epoch();
    long long secs = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    if (secs < 0) secs = 0;
    std::string line = format("[{}] {}\n", secs, message);
    log_file::write(g_log, line.data(), line.size());
  } catch (...) {
  }
}

}  // namespace ach
