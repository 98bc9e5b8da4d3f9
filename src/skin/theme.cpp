#include "skin/theme.h"

#include <algorithm>
#include <cmath>

namespace ach {

ThemePalette theme_palette(ThemeId theme) {
  switch (theme) {
    case ThemeId::xbox:
      return {rgb8(60, 60, 63), rgb8(255, 255, 255, 0.10f), rgb8(255, 255, 255), rgb8(169, 169, 176),
              rgb8(166, 167, 170), rgb8(103, 223, 81), rgb8(17, 17, 17), Rgba{0.27f, 0.71f, 0.29f, 0.14f}, 4.0f, theme};
    case ThemeId::playstation:
      return {rgb8(255, 255, 255, 0.14f), rgb8(255, 255, 255, 0.16f), rgb8(255, 255, 255), rgb8(179, 184, 198),
              rgb8(156, 168, 187), rgb8(255, 255, 255), rgb8(11, 16, 32), rgb8(255, 255, 255, 0.10f), 8.0f, theme};
    case ThemeId::own:
    default:
      return {rgb8(58, 55, 70), rgb8(255, 255, 255, 0.07f), rgb8(245, 243, 250), rgb8(166, 162, 181),
              rgb8(109, 105, 124), rgb8(244, 194, 91), rgb8(26, 23, 32), Rgba{0.96f, 0.76f, 0.36f, 0.10f}, 8.0f, ThemeId::own};
  }
}

Rgba theme_effect_accent(ThemeId theme) {
  switch (theme) {
    case ThemeId::xbox: return rgb8(128, 237, 131);
    case ThemeId::playstation: return rgb8(197, 224, 255);
    case ThemeId::own:
    default: return rgb8(244, 194, 91);
  }
}

ListReference list_reference(ThemeId theme) {
  if (theme == ThemeId::xbox || theme == ThemeId::playstation) return {1440.0f, 810.0f, 1.0f};
  return {1134.0f, 934.0f, 0.8648148f};
}

ToastPlace resolve_place(ThemeId theme, ToastPlace place) {
  return place == ToastPlace::automatic ? theme_auto_place(theme) : place;
}

float toast_scale(float configured_scale, float client_height) {
  float s = configured_scale * client_height / 1080.0f;
  if (!(s >= 0.6f)) return 0.6f;  // also catches NaN
  return std::min(s, 2.0f);
}

float list_scale(ThemeId theme, float configured_scale, float client_width, float client_height) {
  ListReference ref = list_reference(theme);
  float fit = std::min(client_width / ref.width, client_height / ref.height) * ref.factor;
  float s = std::min(configured_scale, 1.0f) * fit;
  return std::min(s, 2.0f);
}

float enter_ease(float p) {
  float q = 1.0f - std::clamp(p, 0.0f, 1.0f);
  return 1.0f - q * q * q;
}

namespace {

bool is_top(ToastPlace p) { return p == ToastPlace::top_left || p == ToastPlace::top || p == ToastPlace::top_right; }
bool is_left(ToastPlace p) { return p == ToastPlace::top_left || p == ToastPlace::bottom_left; }
bool is_right(ToastPlace p) { return p == ToastPlace::top_right || p == ToastPlace::bottom_right; }

int32_t trunc_i(float v) { return static_cast<int32_t>(std::trunc(v)); }

}  // namespace

WindowPos toast_origin(ThemeId theme, ToastPlace place, ClientRect client, int32_t toast_width,
                       int32_t toast_height, float toast_scale, float enter_progress) {
  const ToastPlace at = resolve_place(theme, place);
  const int32_t w = client.right - client.left;
  const int32_t h = client.bottom - client.top;
  const int32_t side = trunc_i(0.025f * static_cast<float>(w));

  WindowPos pos;
  if (is_left(at))
    pos.x = client.left + side;
  else if (is_right(at))
    pos.x = client.right - (side + toast_width);
  else
    pos.x = client.left + (w - toast_width) / 2;

  if (is_top(at))
    pos.y = client.top + trunc_i(0.035f * static_cast<float>(h));
  else
    pos.y = client.bottom - (trunc_i(0.06f * static_cast<float>(h)) + toast_height);

  const float e = enter_ease(enter_progress);
  if (theme == ThemeId::own) {
    int32_t d = trunc_i((1.0f - e) * 26.0f * toast_scale);
    pos.y += is_top(at) ? -d : d;  // comes down from above, or rises from below
  } else if (theme == ThemeId::playstation) {
    int32_t d = trunc_i((1.0f - e) * 24.0f * toast_scale);
    pos.x += is_left(at) ? -d : d;  // in from the left side, else from the right
  }
  return pos;
}

}  // namespace ach
