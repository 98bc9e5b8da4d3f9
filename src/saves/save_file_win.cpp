#include <windows.h>

#include "saves/saves.h"

#include <algorithm>
#include <chrono>

namespace ach {

namespace {

// 100-nanosecond ticks from 1601-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 116444736000000000;
// A file time of the standard library holds 1906 to 2223 safely; times outside (a FILETIME of 0,
// say) are taken as these bounds, so such a save still counts.
constexpr int64_t kEarliestSeconds = -2'000'000'000;
constexpr int64_t kLatestSeconds = 8'000'000'000;

}  // namespace

// Straight from the file's FILETIME (UTC, tenths of a microsecond): the C runtime's stat that the
// standard library reads through cuts it to whole seconds, and two saves written within one second
// would then look alike.
std::optional<std::filesystem::file_time_type> save_file_time(const std::filesystem::path& file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  ULARGE_INTEGER u;
  u.LowPart = data.ftLastWriteTime.dwLowDateTime;
  u.HighPart = data.ftLastWriteTime.dwHighDateTime;
  const int64_t ticks = std::clamp(static_cast<int64_t>(std::min<uint64_t>(u.QuadPart, INT64_MAX)) - kUnixEpochTicks,
                                   kEarliestSeconds * 10000000, kLatestSeconds * 10000000);
  const int64_t seconds = ticks >= 0 ? ticks / 10000000 : -((-ticks + 9999999) / 10000000);
  const int64_t rest = ticks - seconds * 10000000;
  const std::chrono::sys_time<std::chrono::nanoseconds> when{std::chrono::seconds(seconds) +
                                                            std::chrono::nanoseconds(rest * 100)};
  return std::chrono::file_clock::from_sys(when);
}

// Opened with every sharing flag, so that the game may go on writing, replacing or deleting the
// save while the header is read.
std::optional<std::array<uint8_t, kSaveHeaderSize>> read_save_header_bytes(const std::filesystem::path& file) {
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::array<uint8_t, kSaveHeaderSize> out{};
  DWORD total = 0;
  while (total < out.size()) {
    DWORD got = 0;
    if (!ReadFile(h, out.data() + total, static_cast<DWORD>(out.size() - total), &got, nullptr) || got == 0) break;
    total += got;
  }
  CloseHandle(h);
  if (total != out.size()) return std::nullopt;
  return out;
}

}  // namespace ach
