#pragma once
// The toast's shared effects: the pulse, rare sparkles, the particle burst, the badge and the
// shine, drawn over the theme's body around its icon anchor. Lengths in pixels.
#include <cstdint>

#include "gfx/canvas.h"
#include "skin/theme_id.h"

namespace ach {

struct ToastEffects {
  ThemeId theme = ThemeId::own;
  uint32_t number = 0;
  bool hidden = false;
  bool has_icon = false;
  float phase = 0;  // enter progress
  float t = 0;      // seconds since start
  float scale = 1;
  float cx = 0, cy = 0, r = 0;  // the icon anchor
  float shine_x = 0, shine_y = 0, shine_w = 0, shine_h = 0, shine_radius = 0, shine_strength = 0;
};

void draw_toast_effects(Canvas& c, const ToastEffects& fx);

// The glow and rising particles of the first second, seeded by the achievement number.
void draw_burst(Canvas& c, ThemeId theme, uint32_t number, bool rare, float t, float cx, float cy, float r,
                float scale);

// How many burst particles show at time t (for tests and the preview).
int burst_particles_alive(uint32_t number, bool rare, float t);

}  // namespace ach
