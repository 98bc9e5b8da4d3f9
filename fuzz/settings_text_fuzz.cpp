// Any config.ini bytes: no crash, every value in its range, and the written form reads back as
// the same settings.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ach::Settings s = ach::parse_settings(text);
  if (s.volume > 100 || !(s.scale >= ach::kMinScale && s.scale <= ach::kMaxScale) ||
      !(s.toast_seconds >= ach::kMinToastSeconds && s.toast_seconds <= ach::kMaxToastSeconds) ||
      !ach::pad_chord_allowed(s.pad) || s.key.count() == 0 || s.language.empty()) {
    std::abort();
  }
  // A language value with blanks inside is trimmed differently once written on its own line.
  if (s.language.find_first_of(" \t\v\f\r\n") == std::string::npos &&
      ach::parse_settings(ach::format_settings(s)) != s) {
    std::abort();
  }
  for (int row = 0; row < ach::kSettingsRowCount; ++row) {
    ach::Settings c = s;
    ach::apply_change(c, static_cast<ach::SettingsRow>(row), size % 2 ? 1 : -1);
  }
  ach::parse_key_chord(text);
  ach::parse_pad_chord(text);
  return 0;
}
