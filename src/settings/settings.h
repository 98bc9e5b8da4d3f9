#pragma once
// config.ini: the user settings, read forgivingly and always written back whole in one fixed,
// commented form.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "input/chord.h"
#include "skin/theme_id.h"

namespace ach {

struct Settings {
  std::string language = "auto";  // a language code or "auto", stored as written
  ThemeId theme = ThemeId::own;
  ToastPlace place = ToastPlace::automatic;
  bool hidden = false;  // true: names of hidden achievements show before they unlock
  bool sound = true;
  uint8_t volume = 80;        // 0..100
  float scale = 1.0f;         // 0.6..2.0
  float toast_seconds = 5.5f; // 2..15
  KeyChord key = kDefaultKeyChord;
  PadChord pad = kDefaultPadChord;
  bool screenshots = true;  // a souvenir picture of the game at every unlock that shows a toast
  bool operator==(const Settings&) const = default;
};

inline constexpr float kMinScale = 0.6f;
inline constexpr float kMaxScale = 2.0f;
inline constexpr float kMinToastSeconds = 2.0f;
inline constexpr float kMaxToastSeconds = 15.0f;

// The rows of the in-game settings screen, in screen order.
enum class SettingsRow : uint8_t {
  Theme,
  Language,
  Place,
  Time,
  Size,
  Sound,
  Volume,
  Hidden,
  Key,
  Pad,
  Screenshots,
  TestNotification,
  Reset,
  Restore,
};
inline constexpr int kSettingsRowCount = 14;
// The row's name as logged ("Theme", ..., "TestNotification").
std::string_view settings_row_name(SettingsRow row);

inline Settings default_settings() { return Settings{}; }

// Starts from the defaults; unknown keys and invalid values are skipped, a later line wins.
Settings parse_settings(std::string_view text);
// Starts from `base` instead of the defaults.
Settings parse_settings(std::string_view text, const Settings& base);
// The 25 lines of the file, each ended by a line feed.
std::string format_settings(const Settings& settings);

// Shortest decimal text that reads back as the same float, without a trailing ".0".
std::string format_setting_float(float value);

// <data folder>/config.ini read as text; nothing when it cannot be read.
std::optional<Settings> load_settings(const std::filesystem::path& data_folder);
// Writes the whole file through config.ini.tmp and a rename (write_file_atomic), so that a write
// cut short leaves the old file whole. The result only says whether it worked: the settings stay in
// force either way and the next change writes again.
bool write_settings(const std::filesystem::path& data_folder, const Settings& settings);

// The in-game change of one row by delta -1 or +1; true when any field changed.
bool apply_change(Settings& settings, SettingsRow row, int delta);

}  // namespace ach
