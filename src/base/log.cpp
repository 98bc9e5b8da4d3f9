#include "base/log.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "base/fmt.h"

namespace ach {
namespace {
std::mutex g_log_mutex;
std::FILE* g_log = nullptr;
}  // namespace

void open_log(const std::filesystem::path& path) {
#ifdef _WIN32
  std::FILE* f = _wfopen(path.c_str(), L"ab");
#else
  std::FILE* f = std::fopen(path.c_str(), "ab");
#endif
  std::lock_guard<std::mutex> lock(g_log_mutex);
  if (g_log) std::fclose(g_log);
  g_log = f;
}

void write_log(std::string_view message) {
  try {
    std::lock_guard<std::mutex> lock(g_log_mutex);
    if (!g_log) return;
    auto now = std::chrono::system_clock::now().time_since_epoch();
    long long secs = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    if (secs < 0) secs = 0;
    std::string line = format("[{}] {}\n", secs, message);
    std::fwrite(line.data(), 1, line.size(), g_log);
    std::fflush(g_log);
  } catch (...) {
  }
}

}  // namespace ach
