#pragma once
// The three looks and the seven toast places, with their setting texts and the per-theme toast
// timing. Header-only so that the settings file and the runtime loop can use them without linking
// the drawing code.
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/ascii.h"

namespace ach {

// The byte values are what the settings store and what every per-theme table is indexed by.
enum class ThemeId : uint8_t { own = 0, xbox = 1, playstation = 2 };
inline constexpr int kThemeCount = 3;

enum class ToastPlace : uint8_t {
  automatic = 0,  // the theme's own place ("auto")
  top_left = 1,
  top = 2,
  top_right = 3,
  bottom_left = 4,
  bottom = 5,
  bottom_right = 6,
};
inline constexpr int kToastPlaceCount = 7;

namespace theme_detail {

inline constexpr std::string_view kThemeTexts[kThemeCount] = {"own", "xbox", "playstation"};
inline constexpr std::string_view kPlaceTexts[kToastPlaceCount] = {
    "auto", "top-left", "top", "top-right", "bottom-left", "bottom", "bottom-right"};

}  // namespace theme_detail

// "own", "xbox", "playstation".
constexpr std::string_view theme_setting_text(ThemeId t) {
  auto i = static_cast<unsigned>(t);
  return i < kThemeCount ? theme_detail::kThemeTexts[i] : theme_detail::kThemeTexts[0];
}

// Reads a setting text, ignoring ASCII case.
constexpr std::optional<ThemeId> theme_from_setting_text(std::string_view s) {
  if (auto i = find_ascii_nocase(theme_detail::kThemeTexts, s)) return static_cast<ThemeId>(*i);
  return std::nullopt;
}

// "auto", "top-left", "top", "top-right", "bottom-left", "bottom", "bottom-right".
constexpr std::string_view place_setting_text(ToastPlace p) {
  auto i = static_cast<unsigned>(p);
  return i < kToastPlaceCount ? theme_detail::kPlaceTexts[i] : theme_detail::kPlaceTexts[0];
}

constexpr std::optional<ToastPlace> place_from_setting_text(std::string_view s) {
  if (auto i = find_ascii_nocase(theme_detail::kPlaceTexts, s)) return static_cast<ToastPlace>(*i);
  return std::nullopt;
}

// How a toast moves in time, per theme: the enter motion, the window during which its picture
// still changes, and when the sound starts, all in seconds from the toast's start.
struct ToastTiming {
  float enter_seconds;
  float content_seconds;
  float sound_delay_seconds;
};

constexpr ToastTiming toast_timing(ThemeId t) {
  switch (t) {
    case ThemeId::xbox:
      return {0.58f, 0.58f, 0.065f};
    case ThemeId::playstation:
      return {0.25f, 0.5f, 0.09f};
    case ThemeId::own:
    default:
      return {0.3f, 0.5f, 0.11f};
  }
}

// The exit fade is the same for every theme.
inline constexpr float kToastExitSeconds = 0.45f;

// The place a theme uses when the setting says auto.
constexpr ToastPlace theme_auto_place(ThemeId t) {
  return t == ThemeId::playstation ? ToastPlace::top_right : ToastPlace::bottom;
}

}  // namespace ach
