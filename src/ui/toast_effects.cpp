/*
 * Draws the moving decoration over a toast's finished body, as a function of the time since start
 * and the achievement number. draw_toast_effects layers the pulse, rare sparkles, burst, badge and
 * shine in that order, so later ones cover earlier ones. Nothing is stored between frames:
 * particles are recomputed from a hash of number and index, which keeps each on one path from
 * frame to frame.
 */
#include "ui/toast_effects.h"

#include <algorithm>
#include <cmath>

#include "gfx/image.h"
#include "gfx/shine.h"
#include "skin/theme.h"
#include "ui/toast.h"
#include "ui/toast_glyphs.h"

namespace ach {
namespace {

void sparkle(Canvas& c, float x, float y, float size, Rgba colour) {
  // The callers' envelopes shrink sizes to 0, so anything under half a pixel is left out.
  if (size >= 0.5f) fill_sparkle(c, x, y, size, colour);
}

Rgba with_alpha(Rgba c, float a) {
  c.a = a;
  return c;
}

struct Particle {
  float delay, duration, angle_byte, wobble_byte, rise_byte, size_byte;
};

// Unsigned arithmetic wraps on purpose, and the loop amounts to i times the constant. The bytes
// taken at bits 12 and 4 overlap their neighbours, so those values aren't independent. Delay lies
// in 0..0.25 s and duration in 0.7..0.95 s.
Particle particle(uint32_t number, uint32_t i) {
  uint32_t k = 0;
  for (uint32_t j = 0; j < i; ++j) k += 0x85EBCA6Bu;
  uint32_t v = ((number * 0x9E3779B9u) ^ k) * 0xC2B2AE35u;
  auto byte = [v](int j) { return static_cast<float>((v >> j) & 0xFFu) / 255.0f; };
  return {byte(0) * 0.25f, byte(8) * 0.25f + 0.7f, byte(16), static_cast<float>(v >> 24) / 255.0f, byte(12), byte(4)};
}

void burst_colours(ThemeId theme, Rgba& glow, Rgba& core) {
  switch (theme) {
    case ThemeId::xbox: glow = rgb8(111, 227, 111), core = rgb8(216, 255, 216); break;
    case ThemeId::playstation: glow = rgb8(156, 200, 255), core = rgb8(242, 247, 255); break;
    case ThemeId::own:
    default: glow = rgb8(255, 127, 208), core = rgb8(255, 240, 250); break;
  }
}

}  // namespace

// Repeats the window, particle count and lifetime test of draw_burst; a change to one belongs in
// both.
int burst_particles_alive(uint32_t number, bool rare, float t) {
  if (!(t > 0.1f && t < 1.15f)) return 0;
  const float g = t - 0.1f;
  const uint32_t n = rare ? 12 : 8;
  int alive = 0;
  for (uint32_t i = 0; i < n; ++i) {
    Particle p = particle(number, i);
    float A = (g - p.delay) / p.duration;
    if (A >= 0 && A < 1) ++alive;
  }
  return alive;
}

void draw_burst(Canvas& c, ThemeId theme, uint32_t number, bool rare, float t, float cx, float cy, float r,
                float s) {
  // Written as a negation so that a NaN time draws nothing.
  if (!(t > 0.1f && t < 1.15f)) return;
  Rgba glow, core;
  burst_colours(theme, glow, core);
  const float g = t - 0.1f;
  // The halo fades quadratically over the 1.05 s window, while the min() factor brings it in over
  // the first 0.175 s.
  float halo = 1.0f - g / 1.05f;
  float o = halo * halo * std::min(6.0f * g / 1.05f, 1.0f);
  if (o > 0.01f) draw_shadow(c, cx - r, cy - r, 2 * r, 2 * r, 0.3f * r, 16 * s, with_alpha(glow, 0.35f * o));

  const uint32_t n = rare ? 12 : 8;
  for (uint32_t i = 0; i < n; ++i) {
    Particle p = particle(number, i);
    float A = (g - p.delay) / p.duration;
    if (!(A >= 0 && A < 1)) continue;
    // Each particle owns an equal slice of the circle and strays at most 0.6 of it, so they can't
    // bunch up: with 8 particles the slices are 45° and the stray is up to 27°.
    float phi = kTwoPi * (static_cast<float>(i) + 0.6f * p.angle_byte) / static_cast<float>(n);
    float E = std::sin(6.0f * p.wobble_byte + 5.0f * A);
    float q = 1.0f - A;
    // Climbs 14 to 26 units in all, fast at first and slowing towards the end.
    float rise = (12.0f * p.rise_byte + 14.0f) * (1.0f - q * q * q);
    float h = (1.2f * p.size_byte + 1.2f) * s;
    float x = cx + 0.95f * r * std::cos(phi) + 2.0f * E * s;
    float y = cy + 0.95f * r * std::sin(phi) - rise * s;
    // Fades in over the first fifth of the life and out with the square of what remains: 0.25 at
    // the halfway point.
    float alpha = q * q * std::min(5.0f * A, 1.0f);
    draw_shadow(c, x - 2 * h, y - 2 * h, 4 * h, 4 * h, 2 * h, 3 * s, with_alpha(glow, 0.45f * alpha));
    fill_circle(c, x, y, h, with_alpha(core, 0.9f * alpha));
  }
}

void draw_toast_effects(Canvas& c, const ToastEffects& fx) {
  const float cx = fx.cx, cy = fx.cy, r = fx.r, s = fx.scale, t = fx.t;
  const Rgba a = theme_effect_accent(fx.theme);
  const bool rare = toast_rare(fx.number);

  // 1. The pulse around the icon, peaking at 0.135 s.
  float B = std::max(0.0f, 1.0f - std::fabs((t - 0.135f) / 0.135f));
  // B is a triangle: 0 at the start, 1 at 0.135 s and 0 again from 0.27 s.
  if (B > 0) {
    switch (fx.theme) {
      case ThemeId::playstation:
        fill_round_rect(c, cx - r, cy - r, 2 * r, 2 * r, 6 * s, with_alpha(a, 0.19f * B));
        stroke_round_rect(c, cx - r, cy - r, 2 * r, 2 * r, 6 * s, 1.7f * s, with_alpha(a, 0.85f * B));
        sparkle(c, cx + 1.6f * r, cy - 0.75f * r, 6 * B * s, rgb8(255, 242, 200));
        break;
      case ThemeId::xbox:
        draw_ring(c, cx, cy, (1.1f * t + 0.92f) * r, 2 * s, 1.0f, with_alpha(a, 0.85f * B));
        fill_circle(c, cx, cy, 0.96f * r, with_alpha(a, 0.21f * B));
        break;
      case ThemeId::own:
      default: sparkle(c, cx + r, cy - r, 7 * B * s, a); break;
    }
  }

  // 2. Rare sparkles.
  if (rare) {
    // Runs from 0.03 s to 0.47 s with its peak at 0.25 s, so the sparkles follow the pulse.
    float K = std::max(0.0f, 1.0f - std::fabs((t - 0.25f) / 0.22f));
    const Rgba gold = rgb8(255, 237, 172);
    sparkle(c, cx + 0.75f * r, cy - 0.68f * r, 8 * K * s, gold);
    sparkle(c, cx - 0.77f * r, cy + 0.55f * r, 5 * K * s, gold);
    sparkle(c, cx + 0.4f * r, cy - r, 3 * K * s, gold);
  }

  // 3. The burst.
  draw_burst(c, fx.theme, fx.number, rare, t, cx, cy, r, s);

  // 4. The badge: a padlock for hidden achievements, a diamond for rare ones.
  bool badge = fx.hidden || rare;
  // The badge waits until the xbox disc has nearly grown. The diamond also needs a picture,
  // because without one the disc of a rare achievement already shows a diamond.
  if (fx.theme == ThemeId::xbox) {
    if (fx.phase <= 0.25f) badge = false;
    if (!fx.hidden && rare && !(fx.has_icon && fx.phase > 0.64f)) badge = false;
  }
  if (badge) {
    const float bx = cx + 0.72f * r, by = cy + 0.68f * r;
    const Rgba dark = rgb8(24, 25, 38);
    fill_circle(c, bx, by, 12 * s, dark);
    // Hidden wins when an achievement is both hidden and rare.
    if (fx.hidden) {
      const Rgba lilac = rgb8(197, 185, 255);
      fill_circle(c, bx, by, 10 * s, lilac);
      draw_padlock_glyph(c, bx, by, 15 * s, dark, lilac);
    } else {
      fill_circle(c, bx, by, 10 * s, rgb8(255, 219, 135));
      fill_diamond(c, bx, by, 6 * s, dark);
    }
  }

  // 5. The shine sweeping over the icon (or the own pill).
  float p = (t - 0.1f) / 0.4f;
  // The sweep lasts from 0.1 s to 0.5 s.
  if (p > 0 && p < 1)
    draw_shine(c, fx.shine_x, fx.shine_y, fx.shine_w, fx.shine_h, fx.shine_radius, p, fx.shine_strength);
}

}  // namespace ach
