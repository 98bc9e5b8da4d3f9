#pragma once
// The theme and toast place settings: one byte each; the order is stored and indexes every
// per-theme table.
#include <cstdint>
#include <string_view>

namespace ach {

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

// Setting texts, in value order.
inline std::string_view theme_setting_text(ThemeId t) {
  constexpr std::string_view names[] = {"own", "xbox", "playstation"};
  auto i = static_cast<uint8_t>(t);
  return i < kThemeCount ? names[i] : names[0];
}
inline std::string_view place_setting_text(ToastPlace p) {
  constexpr std::string_view names[] = {"auto", "top-left", "top", "top-right", "bottom-left", "bottom", "bottom-right"};
  auto i = static_cast<uint8_t>(p);
  return i < kToastPlaceCount ? names[i] : names[0];
}

}  // namespace ach
