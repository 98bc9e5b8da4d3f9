// Any bytes as the beginning of a data file: a header is taken only with the right magic and check
// value and a share within 0..100, and its title is valid UTF-8. The same bytes as a version
// folder name give a number only for "v" and digits.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/utf.h"
#include "saves/saves.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto info = ach::read_save_header(std::span<const std::uint8_t>(data, size));
  if (info) {
    if (size < ach::kSaveHeaderSize || std::memcmp(data, "ASAV", 4) != 0) std::abort();
    if (!(info->percent >= 0.0f && info->percent <= 100.0f) || std::signbit(info->percent)) std::abort();
    if (!ach::utf8_valid(info->title) || info->title.size() > 3 * 128) std::abort();
    std::uint32_t stored;
    std::memcpy(&stored, data + 352, 4);
    if (ach::save_header_check(std::span<const std::uint8_t, ach::kSaveHeaderSize>(data, ach::kSaveHeaderSize)) !=
        stored)
      std::abort();
  }
  std::string_view name(reinterpret_cast<const char*>(data), size);
  if (auto n = ach::save_version_number(name)) {
    if (name.size() < 2 || name[0] != 'v') std::abort();
    if (*n == 0 && name.find_first_not_of("v+0") != std::string_view::npos) std::abort();
  }
  return 0;
}
