#pragma once
// The overlay windows' portable side: the game's client area and where pictures go on it.
#include <cstdint>

namespace ach {

// The game window's client rectangle in screen pixels.
struct ClientArea {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool usable = false;
  bool operator==(const ClientArea&) const = default;
};

// A client area shows something only when both sides are at least 101 pixels.
inline constexpr int32_t kMinUsableSide = 101;
inline bool area_usable(int32_t width, int32_t height) {
  return width >= kMinUsableSide && height >= kMinUsableSide;
}

struct ScreenPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// The list picture sits centred on the client area; a picture larger than the area gets a negative
// offset so that the centres still meet (the halving truncates toward zero).
inline ScreenPoint centred_on(const ClientArea& area, int32_t picture_width, int32_t picture_height) {
  return {area.left + (area.width - picture_width) / 2, area.top + (area.height - picture_height) / 2};
}

}  // namespace ach
