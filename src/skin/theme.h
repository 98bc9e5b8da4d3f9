#pragma once
// The three looks: palettes, effect accents, toast motion and the two scale rules, and where the
// toast window goes in the game's client area.
#include <cstdint>

#include "gfx/canvas.h"
#include "skin/theme_id.h"

namespace ach {

// The colour set of the tab bar, completion and settings views; `radius` in design units.
struct ThemePalette {
  Rgba track;           // empty bar / progress track
  Rgba hairline;        // thin outlines and separators
  Rgba text;            // primary text
  Rgba text_secondary;  // secondary text, inactive tabs
  Rgba text_dim;        // hints and footnotes
  Rgba accent;          // selection, active tab, filled bars
  Rgba ink;             // dark fill; text on an accent fill
  Rgba accent_wash;     // tint behind the selected row
  float radius;         // rows and pills
  ThemeId theme = ThemeId::own;  // the look these colours belong to, for the metrics that differ per look
};

ThemePalette theme_palette(ThemeId theme);

// The colour of the toast's glow, rings and sparkles.
Rgba theme_effect_accent(ThemeId theme);

// Whether the theme draws with "Segoe UI" (own) rather than the default "Arial".
inline bool theme_uses_segoe(ThemeId theme) { return theme == ThemeId::own; }

// The list's reference size and the factor it is fitted with.
struct ListReference {
  float width;
  float height;
  float factor;
};
ListReference list_reference(ThemeId theme);

// `auto` resolved to the theme's own place; other places unchanged.
ToastPlace resolve_place(ThemeId theme, ToastPlace place);

// Configured scale × client height / 1080, held to 0.6..2.0.
float toast_scale(float configured_scale, float client_height);
// The full-screen views' scale: the theme's reference fitted into the client area, never enlarged
// by a configured scale above 1, at most 2, with no lower limit.
float list_scale(ThemeId theme, float configured_scale, float client_width, float client_height);

// 1 − (1 − min(p, 1))³: the ease-out of every entering motion (p below 0 counts as 0).
float enter_ease(float p);

// Screen pixels of the game's client area.
struct ClientRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct WindowPos {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const WindowPos&) const = default;
};

// Top-left of the toast window: the place's margins (fractions of the client area, not scaled)
// plus the theme's entering slide. `enter_progress` is the time since the start divided by the
// theme's enter time, not clamped.
WindowPos toast_origin(ThemeId theme, ToastPlace place, ClientRect client, int32_t toast_width,
                       int32_t toast_height, float toast_scale, float enter_progress);

}  // namespace ach
