/*
 * Composes three emblems from rounded rectangles, circles, lines and one polygon, with sizes
 * relative to the requested size or radius. The order of the calls is part of each shape: later
 * pieces hide the ends of earlier ones, and gaps are made by painting over in the background
 * colour.
 */
#include "ui/toast_glyphs.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ach {
namespace {

const Rgba kGold = rgb8(244, 194, 91);
const Rgba kAmber = rgb8(217, 130, 43);

}  // namespace

void draw_trophy_glyph(Canvas& c, float cx, float cy, float size, const Paint& paint, Rgba detail) {
  // The size is a nominal measure, not the bounds: at size 16 a unit is one pixel and the shape
  // spans about 24 by 22 pixels.
  const float u = size / 16.0f;
  // Below a size of 6.8 the handles would get thinner than 0.85 pixels and fade away, so the width
  // stops there.
  const float handle_w = std::max(2.0f * u, 0.85f);
  stroke_round_rect(c, cx - 12 * u, cy - 8 * u, 8 * u, 10 * u, 4 * u, handle_w, paint);
  stroke_round_rect(c, cx + 4 * u, cy - 8 * u, 8 * u, 10 * u, 4 * u, handle_w, paint);
  fill_round_rect(c, cx - 1.5f * u, cy, 3 * u, 9 * u, u, paint);             // stem
  fill_round_rect(c, cx - 7 * u, cy - 10 * u, 14 * u, 14 * u, 7 * u, paint);  // cup
  fill_round_rect(c, cx - 7 * u, cy - 10 * u, 14 * u, 7 * u, u, paint);       // its squared top
  fill_round_rect(c, cx - 8 * u, cy - 11 * u, 16 * u, 2 * u, u, paint);       // rim
  fill_round_rect(c, cx - 6 * u, cy + 8 * u, 12 * u, 2.8f * u, u, paint);     // foot
  if (size > 10.0f) {
    Rgba shine = detail;
    shine.a = 0.36f;
    draw_line(c, cx - 4 * u, cy - 7 * u, cx - 4 * u, cy - 3 * u, 1.5f * u, shine);
    draw_line(c, cx - 2 * u, cy + 6 * u, cx + 2 * u, cy + 6 * u, 1.6f * u, paint);
  }
}

void draw_padlock_glyph(Canvas& c, float cx, float cy, float size, Rgba colour, Rgba disc) {
  const float u = size / 24.0f;
  stroke_round_rect(c, cx - 3 * u, cy - 11 * u, 14 * u, 17 * u, 7 * u, 2.5f * u, colour);  // shackle
  // Cuts the shackle's right leg. The body comes afterwards and covers the lower part of this
  // patch, so the order must stay.
  fill_round_rect(c, cx + 6 * u, cy - 4 * u, 6 * u, 9 * u, 0.0f, disc);                    // its open side
  fill_round_rect(c, cx - 9 * u, cy - 2 * u, 18 * u, 13 * u, 3 * u, colour);               // body
  fill_circle(c, cx, cy + 3 * u, 2 * u, disc);                                             // keyhole
  draw_line(c, cx, cy + 3 * u, cx, cy + 7 * u, 2 * u, disc);
}

void draw_star_emblem(Canvas& c, float cx, float cy, float r, bool unlocked) {
  if (unlocked)
    fill_circle(c, cx, cy, r, Paint::linear(cx - r, cy - r, cx + r, cy + r, kGold, kAmber));
  else
    fill_circle(c, cx, cy, r, rgb8(58, 55, 70));
  // Covers all but the outer 18% of the radius, which remains as the ring.
  fill_circle(c, cx, cy, 0.82f * r, Paint::linear(cx, cy - r, cx, cy + r, rgb8(44, 40, 56), rgb8(23, 21, 30)));

  // Ten points alternating outer and inner radius, the first straight up.
  std::array<Point, 10> star;
  const float sy = cy + 0.03f * r;
  float x0 = cx, y0 = sy, x1 = cx, y1 = sy;
  for (int i = 0; i < 10; ++i) {
    // Steps of 36°: point 0 lies at 0.5 r straight above the star's centre, point 1 at 0.225 r to
    // its right, and so on clockwise.
    float rad = (i % 2 == 0 ? 0.5f : 0.225f) * r;
    float ang = static_cast<float>(i) * (kTwoPi / 10.0f);
    star[i] = Point{cx + rad * std::sin(ang), sy - rad * std::cos(ang)};
    x0 = std::min(x0, star[i].x), x1 = std::max(x1, star[i].x);
    y0 = std::min(y0, star[i].y), y1 = std::max(y1, star[i].y);
  }
  Paint paint = unlocked ? Paint::linear(cx, cy - r, cx, cy + r, kGold, kAmber) : Paint::solid(rgb8(109, 105, 124));
  fill_polygon(c, star, x0 - 1, y0 - 1, x1 + 1, y1 + 1, paint);
}

}  // namespace ach
