#include "saves/saves.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <system_error>

#include "base/bytes.h"
#include "base/utf.h"

namespace ach {

namespace fs = std::filesystem;

namespace {

constexpr size_t kTitleOffset = 40;
constexpr size_t kTitleUnits = 128;
constexpr size_t kShareOffset = 344;
constexpr size_t kCheckOffset = 352;

// Calls f for each sub-folder in listing order; a folder that cannot be listed has none, and a
// listing that fails halfway ends there.
template <typename F>
void each_subfolder(const fs::path& folder, const F& f) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (it->is_directory(kind) && !kind) f(it->path());
  }
}

// The data file of a container's newest version folder (numbers compare as numbers; among
// equal numbers the later in the listing).
std::optional<fs::path> newest_data_file(const fs::path& container) {
  std::optional<fs::path> best;
  uint64_t best_number = 0;
  each_subfolder(container, [&](const fs::path& folder) {
    auto name = file_name_utf8(folder);
    if (!name) return;
    auto number = save_version_number(*name);
    if (!number) return;
    if (!best || *number >= best_number) {
      best = folder / "0";
      best_number = *number;
    }
  });
  return best;
}

}  // namespace

uint32_t save_header_check(std::span<const uint8_t, kSaveHeaderSize> header) {
  uint32_t h = 0x4BF672ED;
  for (size_t i = 0; i < kSaveHeaderSize; ++i) {
    const uint8_t b = (i >= kCheckOffset && i < kCheckOffset + 4) ? 0 : header[i];
    h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b)));
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  return h;
}

std::optional<SaveInfo> read_save_header(std::span<const uint8_t> bytes) {
  if (bytes.size() < kSaveHeaderSize) return std::nullopt;
  const uint8_t* p = bytes.data();
  if (std::memcmp(p, "ASAV", 4) != 0) return std::nullopt;
  if (save_header_check(bytes.first<kSaveHeaderSize>()) != load32(p + kCheckOffset)) return std::nullopt;
  float share;
  std::memcpy(&share, p + kShareOffset, 4);
  if (!(share >= 0.0f && share <= 100.0f)) return std::nullopt;
  std::u16string title;
  for (size_t i = 0; i < kTitleUnits; ++i) {
    const char16_t unit = static_cast<char16_t>(p[kTitleOffset + 2 * i] | p[kTitleOffset + 2 * i + 1] << 8);
    if (unit == 0) break;
    title.push_back(unit);
  }
  SaveInfo info;
  info.title = utf16_to_utf8(title);
  info.percent = share + 0.0f;  // a stored -0 reads as 0
  return info;
}

std::optional<uint64_t> save_version_number(std::string_view name) {
  if (name.size() < 2 || name[0] != 'v') return std::nullopt;
  std::string_view digits = name.substr(1);
  if (digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    if (value > (UINT64_MAX - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

#ifndef _WIN32
std::optional<fs::file_time_type> save_file_time(const fs::path& file) {
  std::error_code ec;
  const fs::file_time_type t = fs::last_write_time(file, ec);
  if (ec) return std::nullopt;
  return t;
}

std::optional<std::array<uint8_t, kSaveHeaderSize>> read_save_header_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::array<uint8_t, kSaveHeaderSize> out{};
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (in.gcount() != static_cast<std::streamsize>(out.size())) return std::nullopt;
  return out;
}
#endif

std::optional<SaveInfo> find_newest_save(const std::vector<fs::path>& roots) {
  std::optional<fs::path> kept;
  fs::file_time_type kept_time{};
  for (const fs::path& root : roots) {
    each_subfolder(root, [&](const fs::path& first) {
      each_subfolder(first, [&](const fs::path& second) {
        each_subfolder(second, [&](const fs::path& container) {
          auto name = file_name_utf8(container);
          if (!name || name->compare(0, 4, "SARC") != 0) return;
          auto data = newest_data_file(container);
          if (!data) return;
          const std::optional<fs::file_time_type> t = save_file_time(*data);
          if (!t) return;
          if (!kept || *t > kept_time) {
            kept = *data;
            kept_time = *t;
          }
        });
      });
    });
  }
  if (!kept) return std::nullopt;
  auto bytes = read_save_header_bytes(*kept);
  if (!bytes) return std::nullopt;
  auto info = read_save_header(*bytes);
  if (!info) return std::nullopt;
  info->modified = kept_time;
  return info;
}

int64_t file_time_unix_seconds(fs::file_time_type t) {
  const auto sys = std::chrono::file_clock::to_sys(t);
  return std::chrono::floor<std::chrono::seconds>(sys).time_since_epoch().count();
}

}  // namespace ach
