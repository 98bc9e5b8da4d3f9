#include "settings/settings.h"

#include <charconv>
#include <cmath>

#include "base/ascii.h"
#include "base/utf.h"
#include "lang/lang.h"
#include "progress/file_ops.h"
#include "progress/text_file.h"

namespace ach {

namespace {

constexpr auto lower = ascii_lower;
constexpr auto equal_nocase = equal_ascii_nocase;

// Either starts a comment wherever it stands in a line.
constexpr std::string_view kCommentStarts = ";#";

std::optional<bool> parse_bool_word(std::string_view v) {
  for (std::string_view w : {"1", "on", "yes", "true", "show"})
    if (equal_nocase(v, w)) return true;
  for (std::string_view w : {"0", "off", "no", "false", "hide"})
    if (equal_nocase(v, w)) return false;
  return std::nullopt;
}

// Unsigned decimal digits with an optional "+", fitting 32 bits; capped at 100.
std::optional<uint8_t> parse_volume(std::string_view v) {
  if (!v.empty() && v[0] == '+') v.remove_prefix(1);
  if (v.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + unsigned(c - '0');
    if (n > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<uint8_t>(n > 100 ? 100 : n);
}

// A finite decimal number, read as a 32-bit float and clamped to [lo, hi].
std::optional<float> parse_clamped_float(std::string_view v, float lo, float hi) {
  if (!v.empty() && v[0] == '+' && v.size() > 1 && v[1] != '-' && v[1] != '+') v.remove_prefix(1);
  if (v.empty()) return std::nullopt;
  // Only plain decimals: from_chars alone would also take "inf", "nan" and hexadecimal forms.
  for (char c : v) {
    bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    if (!ok) return std::nullopt;
  }
  float f = 0;
  auto r = std::from_chars(v.data(), v.data() + v.size(), f, std::chars_format::general);
  if (r.ptr != v.data() + v.size()) return std::nullopt;
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond float's range: its direction still decides which end of the range it clamps to.
    double d = 0;
    auto rd = std::from_chars(v.data(), v.data() + v.size(), d, std::chars_format::general);
    if (rd.ptr != v.data() + v.size() || rd.ec != std::errc()) return std::nullopt;
    return d > hi ? hi : lo;
  }
  if (r.ec != std::errc() || !std::isfinite(f)) return std::nullopt;
  return f < lo ? lo : (f > hi ? hi : f);
}

void apply_line(Settings& s, std::string_view key, std::string_view value) {
  if (key == "language") {
    if (!value.empty()) s.language = std::string(value);
  } else if (key == "theme") {
    if (auto t = theme_from_setting_text(value)) s.theme = *t;
  } else if (key == "place") {
    if (auto p = place_from_setting_text(value)) s.place = *p;
  } else if (key == "hidden") {
    if (auto b = parse_bool_word(value)) s.hidden = *b;
  } else if (key == "sound") {
    if (auto b = parse_bool_word(value)) s.sound = *b;
  } else if (key == "volume") {
    if (auto v = parse_volume(value)) s.volume = *v;
  } else if (key == "scale") {
    if (auto f = parse_clamped_float(value, kMinScale, kMaxScale)) s.scale = *f;
  } else if (key == "toast_seconds") {
    if (auto f = parse_clamped_float(value, kMinToastSeconds, kMaxToastSeconds)) s.toast_seconds = *f;
  } else if (key == "key") {
    if (auto k = parse_key_chord(value)) s.key = *k;
  } else if (key == "pad") {
    if (auto p = parse_pad_chord(value); p && pad_chord_allowed(*p)) s.pad = *p;
  } else if (key == "screenshots") {
    if (auto b = parse_bool_word(value)) s.screenshots = *b;
  }
}

int wrap(int value, int count) { return ((value % count) + count) % count; }

constexpr uint8_t kKeyPresets[] = {0x70, 0x71, 0x72, 0x73, 0x74, 0x7A, 0x7B};  // F1..F5, F11, F12

}  // namespace

std::string_view settings_row_name(SettingsRow row) {
  constexpr std::string_view names[kSettingsRowCount] = {
      "Theme", "Language", "Place", "Time", "Size", "Sound", "Volume",
      "Hidden", "Key", "Pad", "Screenshots", "TestNotification", "Reset", "Restore"};
  auto i = static_cast<unsigned>(row);
  return i < kSettingsRowCount ? names[i] : std::string_view();
}

Settings parse_settings(std::string_view text) { return parse_settings(text, default_settings()); }

Settings parse_settings(std::string_view text, const Settings& base) {
  Settings s = base;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == text.npos ? text.npos : end - start);
    if (end != text.npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t cut = line.find_first_of(kCommentStarts);
    if (cut != line.npos) line = line.substr(0, cut);
    line = trim_unicode_space(line);
    std::size_t eq = line.find('=');
    if (eq != line.npos) {
      std::string key(trim_unicode_space(line.substr(0, eq)));
      for (char& c : key) c = lower(c);
      apply_line(s, key, trim_unicode_space(line.substr(eq + 1)));
    }
    if (end == text.npos) break;
    start = end + 1;
  }
  return s;
}

std::string format_setting_float(float value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (r.ec != std::errc()) return "0";
  return std::string(buf, r.ptr);
}

std::string format_settings(const Settings& s) {
  std::string codes;
  for (uint8_t i = 0; i < kLanguageCount; ++i) {
    if (i) codes += ", ";
    codes += language_code(i);
  }
  std::string places;
  for (int i = 0; i < kToastPlaceCount; ++i) {
    if (i) places += ", ";
    places += place_setting_text(static_cast<ToastPlace>(i));
  }
  std::string out;
  auto line = [&out](std::string_view a, std::string_view b = {}) {
    out += a;
    out += b;
    out += '\n';
  };
  line("; Achievements for quon. Also changed in the game: open the list, then Settings.");
  line("; language: auto (Windows' language, else English) or ", codes);
  line("language = ", s.language);
  line("; theme: own, xbox or playstation");
  line("theme = ", theme_setting_text(s.theme));
  line("; place: where the toast shows: " + places + " (auto: the theme's place)");
  line("place = ", place_setting_text(s.place));
  line("; hidden: hide (names of hidden achievements stay secret until unlocked) or show");
  line("hidden = ", s.hidden ? "show" : "hide");
  line("; sound: on or off");
  line("sound = ", s.sound ? "on" : "off");
  line("; volume: loudness of the sound, 0 to 100");
  line("volume = ", std::to_string(s.volume));
  line("; scale: size of the toast and the list, 0.6 to 2.0");
  line("scale = ", format_setting_float(s.scale));
  line("; toast_seconds: how long the toast stays, 2 to 15");
  line("toast_seconds = ", format_setting_float(s.toast_seconds));
  line("; key: opens and closes the list: one key or up to three held together, like F11 or Ctrl+Shift+A");
  line(";      (quon takes F6, F7, F8, F9, F10)");
  // A key named with a comment character (";") is written by its code, which reads back as the
  // same key; on screen it keeps its name.
  line("key = ", format_key_chord(s.key, kCommentStarts));
  line("; pad: opens and closes the list from the pad: 2 or 3 buttons held together, like LB+RB+Down");
  line(";      (A B X Y LB RB L3 R3 View Menu Up Down Left Right Guide Touchpad; PlayStation names work too)");
  line("pad = ", format_pad_chord(s.pad, PadNameSet::Xbox));
  line("; screenshots: a picture of the game at every unlock, kept in the screenshots folder: on or off");
  line("screenshots = ", s.screenshots ? "on" : "off");
  return out;
}

std::optional<Settings> load_settings(const std::filesystem::path& data_folder) {
  auto text = read_text_file(data_folder / "config.ini");
  if (!text) return std::nullopt;
  return parse_settings(*text);
}

bool write_settings(const std::filesystem::path& data_folder, const Settings& settings) {
  return !write_file_atomic(data_folder / "config.ini", format_settings(settings));
}

bool apply_change(Settings& s, SettingsRow row, int delta) {
  const Settings before = s;
  const int step = delta < 0 ? -1 : 1;
  switch (row) {
    case SettingsRow::Theme:
      s.theme = static_cast<ThemeId>(wrap(static_cast<int>(s.theme) + step, kThemeCount));
      break;
    case SettingsRow::Language: {
      // Position 0 is "auto", then the twelve codes in index order.
      int pos = 0;
      if (!equal_nocase(s.language, "auto")) {
        uint8_t lang = language_from_tag(s.language);
        if (lang < kLanguageCount) pos = lang + 1;
      }
      pos = wrap(pos + step, kLanguageCount + 1);
      s.language = pos == 0 ? std::string("auto") : std::string(language_code(static_cast<uint8_t>(pos - 1)));
      break;
    }
    case SettingsRow::Place:
      s.place = static_cast<ToastPlace>(wrap(static_cast<int>(s.place) + step, kToastPlaceCount));
      break;
    case SettingsRow::Time: {
      float t = s.toast_seconds + 0.5f * static_cast<float>(step);
      s.toast_seconds = t < kMinToastSeconds ? kMinToastSeconds : (t > kMaxToastSeconds ? kMaxToastSeconds : t);
      break;
    }
    case SettingsRow::Size: {
      long tenths = std::lround(s.scale * 10.0f) + step;  // halves away from zero
      tenths = tenths < 6 ? 6 : (tenths > 20 ? 20 : tenths);
      s.scale = static_cast<float>(tenths) / 10.0f;
      break;
    }
    case SettingsRow::Sound:
      s.sound = !s.sound;
      break;
    case SettingsRow::Volume: {
      int v = static_cast<int>(s.volume) + 10 * step;
      s.volume = static_cast<uint8_t>(v < 0 ? 0 : (v > 100 ? 100 : v));
      break;
    }
    case SettingsRow::Hidden:
      s.hidden = !s.hidden;
      break;
    case SettingsRow::Screenshots:
      s.screenshots = !s.screenshots;
      break;
    case SettingsRow::Key: {
      int pos = 5;  // any chord that is not a preset counts as F11
      if (s.key.count() == 1) {
        for (int i = 0; i < 7; ++i)
          if (s.key.keys[0] == kKeyPresets[i]) pos = i;
      }
      pos = wrap(pos + step, 7);
      s.key = KeyChord{{kKeyPresets[pos], 0, 0}};
      break;
    }
    default:
      break;
  }
  return !(s == before);
}

}  // namespace ach
