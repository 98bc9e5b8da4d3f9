/*
 * Tests shape drawing on a Canvas in two ways: small scenes whose coverage can be worked out by
 * hand, and seeded random scenes held against a plain per-pixel evaluation. A random case copies
 * one base canvas twice, draws on the first copy with the library call, draws on the second with
 * reference_shade or a loop written out in the test, and passes both to expect_same_pixels. That
 * comparison is of bytes, so a reference has to match the drawing code in its region, its formula
 * and even the order of its float operations. Further tests cover copy-on-write sharing and
 * arguments that are out of range, infinite or not a number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "gfx/canvas.h"
#include "noise_canvas.h"

namespace ach {
namespace {

// Both comparisons are false for a not-a-number value, so it comes out as 0 and counts as no
// coverage.
float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// The plain evaluation every fast path must equal: every pixel of the region, one coverage each.
template <class Cov>
void reference_shade(Canvas& c, float rx0, float ry0, float rx1, float ry1, const Paint& paint, Cov cov) {
  const PixelRegion R = pixel_region(c, rx0, ry0, rx1, ry1);
  if (R.empty()) return;
  // Taken only once the region is known to hold pixels, since write() may have to separate this
  // canvas from others sharing its array.
  Pixel* px = c.write();
  for (int j = R.y0; j < R.y1; ++j)
    for (int i = R.x0; i < R.x1; ++i) {
      // Coverage and paint are both sampled at the pixel's centre, so pixel 3 is evaluated at 3.5.
      const float x = i + 0.5f, y = j + 0.5f;
      const float k = clamp01(cov(x, y));
      // A pixel without coverage must keep its exact bytes, so it is skipped, not blended with
      // alpha 0.
      if (k <= 0.0f) continue;
      const Rgba col = paint_at(paint, x, y);
      // The product is taken left to right as coverage, colour alpha, opacity. Float products
      // round differently in another order, and the callers compare bits.
      blend_pixel(px[i + static_cast<size_t>(j) * c.width], col.r, col.g, col.b, k * col.a * c.opacity);
    }
}


// Compares bytes, so even 0.0 and -0.0 count as different, and reports only the first differing
// pixel. A failure returns from this helper alone; a caller that loops over cases has to test
// HasFailure() itself to stop.
void expect_same_pixels(const Canvas& a, const Canvas& b) {
  ASSERT_EQ(a.pixel_count(), b.pixel_count());
  for (size_t i = 0; i < a.pixel_count(); ++i) {
    const Pixel& p = a.data()[i];
    const Pixel& q = b.data()[i];
    if (std::memcmp(&p, &q, sizeof(Pixel)) != 0) {
      ADD_FAILURE() << "pixel " << (i % a.width) << "," << (i / a.width) << ": " << p.r << " " << p.g << " " << p.b
                    << " " << p.a << " vs " << q.r << " " << q.g << " " << q.b << " " << q.a;
      return;
    }
  }
}

float alpha_at(const Canvas& c, int x, int y) { return c.at(x, y).a; }

// Opaque white at full opacity on a blank canvas leaves the coverage itself in the alpha channel,
// which is what alpha_at then reads.
const Rgba kWhite{1, 1, 1, 1};

TEST(Blend, HalfAlphaTwiceGivesThreeQuartersAndPremultiplies) {
  Canvas c(4, 4);
  fill_round_rect(c, 0, 0, 4, 4, 0, Rgba{1, 0.5f, 0, 0.5f});
  fill_round_rect(c, 0, 0, 4, 4, 0, Rgba{1, 0.5f, 0, 0.5f});
  // The second layer covers half of what the first left open: 0.5 + 0.5 × 0.5 = 0.75. Stored
  // colour is multiplied by alpha, so green is 0.5 × 0.75 = 0.375.
  const Pixel p = c.at(1, 1);
  EXPECT_FLOAT_EQ(p.a, 0.75f);
  EXPECT_FLOAT_EQ(p.r, 0.75f);
  EXPECT_FLOAT_EQ(p.g, 0.375f);
  EXPECT_FLOAT_EQ(p.b, 0.0f);
  // Opacity multiplies everything drawn.
  Canvas d(2, 2);
  d.opacity = 0.5f;
  fill_round_rect(d, 0, 0, 2, 2, 0, kWhite);
  EXPECT_FLOAT_EQ(d.at(0, 0).a, 0.5f);
}

TEST(Paint, LinearGradientClampsAtBothEnds) {
  const Paint p = Paint::linear(10, 0, 20, 0, Rgba{0, 0, 0, 1}, Rgba{1, 0.5f, 0.25f, 0});
  EXPECT_FLOAT_EQ(paint_at(p, 0, 5).r, 0.0f);
  EXPECT_FLOAT_EQ(paint_at(p, 25, 5).r, 1.0f);
  // The gradient runs along x only, so y = 99 has no effect. x = 15 is halfway from 10 to 20, and
  // alpha falls from 1 to 0 just as the colours rise, giving 0.5.
  const Rgba mid = paint_at(p, 15, 99);
  EXPECT_FLOAT_EQ(mid.r, 0.5f);
  EXPECT_FLOAT_EQ(mid.g, 0.25f);
  EXPECT_FLOAT_EQ(mid.a, 0.5f);
  // A zero-length gradient does not divide by zero.
  const Paint z = Paint::linear(5, 5, 5, 5, Rgba{0, 0, 0, 1}, Rgba{1, 1, 1, 1});
  EXPECT_TRUE(std::isfinite(paint_at(z, 7, 7).r));
}

TEST(CopyOnWrite, CopiesShareUntilTheFirstWriteAndThenCopyOnce) {
  Canvas a(8, 8, Pixel{0, 0, 0, 1});
  Canvas b = a;
  EXPECT_TRUE(a.pixels.same_as(b.pixels));
  EXPECT_EQ(a.pixels.use_count(), 2u);
  // The first write through b has to give b an array of its own; a must keep its pixels and become
  // the only holder of the old array.
  fill_circle(b, 4, 4, 2, kWhite);
  EXPECT_FALSE(a.pixels.same_as(b.pixels));
  EXPECT_TRUE(a.pixels.unique());
  EXPECT_EQ(a.at(4, 4).r, 0.0f);
  EXPECT_EQ(b.at(4, 4).r, 1.0f);
  // The address is taken after b has separated, so a change on the next draw could only come from
  // a needless copy.
  const Pixel* before = b.data();
  fill_circle(b, 2, 2, 1, kWhite);
  EXPECT_EQ(b.data(), before);  // sole holder: no second copy
}

TEST(RoundRect, RadiusBeyondHalfHeightIsAPillAndNegativeIsSquare) {
  Canvas pill(60, 30), half(60, 30);
  // Half the shorter side of 50 by 20 is 10, so a radius of 100 has to give the same bytes as a
  // radius of 10.
  fill_round_rect(pill, 5.3f, 4.7f, 50, 20, 100, kWhite);
  fill_round_rect(half, 5.3f, 4.7f, 50, 20, 10, kWhite);
  expect_same_pixels(pill, half);
  EXPECT_LT(alpha_at(pill, 5, 5), 0.2f);   // rounded corner
  EXPECT_EQ(alpha_at(pill, 30, 14), 1.0f);

  Canvas neg(20, 20), zero(20, 20);
  // The edge at 2.25 lies a quarter pixel before the centre 2.5, so coverage is 0.5 + 0.25 = 0.75.
  // The corner pixel has the same value, not 0.75 squared, because coverage comes from the
  // distance to the nearest edge.
  fill_round_rect(neg, 2.25f, 2.25f, 10, 10, -4, kWhite);
  fill_round_rect(zero, 2.25f, 2.25f, 10, 10, 0, kWhite);
  expect_same_pixels(neg, zero);
  EXPECT_FLOAT_EQ(alpha_at(zero, 2, 2), 0.75f);  // square corner
  EXPECT_FLOAT_EQ(alpha_at(zero, 2, 5), 0.75f);  // anti-aliased edge a quarter pixel in
}

TEST(RoundRect, SmallCanvasPixelExact) {
  // Edges through pixel centres: exactly half covered all round, full inside, nothing outside.
  Canvas c(6, 5);
  fill_round_rect(c, 0.5f, 0.5f, 4, 3, 0, kWhite);
  // The rectangle spans 0.5 to 4.5 across and 0.5 to 3.5 down, so columns 0 and 4 and rows 0 and 3
  // have their centres on an edge, at distance 0. Corners are 0.5 as well, not 0.25.
  const float want[5][6] = {{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0}, {0.5f, 1, 1, 1, 0.5f, 0}, {0.5f, 1, 1, 1, 0.5f, 0},
                            {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0}, {0, 0, 0, 0, 0, 0}};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(alpha_at(c, x, y), want[y][x]) << x << "," << y;
}

TEST(Circle, CoverageIsHalfAtTheRadiusAndZeroHalfAPixelBeyond) {
  // Pixel centres lie on half pixels, so the disc sits on a half pixel to put a centre at exactly 10.
  Canvas c(100, 100);
  // Coverage is radius + 0.5 − distance, clamped. Pixel (60, 50) has its centre at (60.5, 50.5),
  // exactly 10 away, so it gets 10.5 − 10 = 0.5.
  fill_circle(c, 50.5f, 50.5f, 10, kWhite);
  EXPECT_FLOAT_EQ(alpha_at(c, 60, 50), 0.5f);
  EXPECT_FLOAT_EQ(alpha_at(c, 50, 40), 0.5f);
  EXPECT_EQ(alpha_at(c, 61, 50), 0.0f);  // 10.5 away
  EXPECT_EQ(alpha_at(c, 50, 50), 1.0f);
}

TEST(Ring, QuarterCoversTwelveToThreeWithRoundEnds) {
  const float cx = 50, cy = 50, radius = 30, th = 6;
  Canvas q(100, 100);
  draw_ring(q, cx, cy, radius, th, 0.25f, kWhite);
  // The middle line of the band: the outer radius is 30 and the thickness 6, so it runs at 27.
  const float rc = radius - th / 2;
  // Degrees run clockwise from 12 o'clock, with y growing downwards. The pixel read lies on the
  // band's middle line, so it is fully covered wherever the ring is drawn.
  auto at_angle = [&](float deg) {
    const float a = deg * 3.14159265f / 180.0f;
    return alpha_at(q, static_cast<int>(cx + std::sin(a) * rc), static_cast<int>(cy - std::cos(a) * rc));
  };
  EXPECT_EQ(at_angle(45), 1.0f);
  EXPECT_EQ(at_angle(10), 1.0f);
  EXPECT_EQ(at_angle(80), 1.0f);
  EXPECT_EQ(at_angle(180), 0.0f);
  EXPECT_EQ(at_angle(270), 0.0f);
  // Round ends reach past 12 and 3 o'clock by up to half the thickness.
  EXPECT_GT(alpha_at(q, 48, static_cast<int>(cy - rc)), 0.5f);
  // The start cap is centred at (50, 23) and fades out 3.5 from there. This pixel's centre is at
  // 44.5, more than 5.5 away, while x = 48 above is well within.
  EXPECT_EQ(alpha_at(q, 44, static_cast<int>(cy - rc)), 0.0f);
  EXPECT_GT(alpha_at(q, static_cast<int>(cx + rc), 51), 0.5f);
  EXPECT_EQ(alpha_at(q, static_cast<int>(cx + rc), 56), 0.0f);

  // A fraction of zero or less must leave the canvas untouched, and one above 1 must equal the
  // full ring.
  Canvas none(100, 100), neg(100, 100), blank(100, 100);
  draw_ring(none, cx, cy, radius, th, 0, kWhite);
  draw_ring(neg, cx, cy, radius, th, -0.5f, kWhite);
  expect_same_pixels(none, blank);
  expect_same_pixels(neg, blank);
  Canvas full(100, 100), over(100, 100);
  draw_ring(full, cx, cy, radius, th, 1, kWhite);
  draw_ring(over, cx, cy, radius, th, 1.5f, kWhite);
  expect_same_pixels(full, over);
  EXPECT_EQ(alpha_at(full, 50, 50 + static_cast<int>(rc)), 1.0f);
}

TEST(Polygon, PentagramInStarOrderLeavesTheCentreEmpty) {
  std::vector<Point> star;
  for (int k = 0; k < 5; ++k) {
    // Steps of 144 degrees visit every second corner of a pentagon, so the edges cross each other.
    // Starting at −90 puts the first point at the top, (50, 10).
    const float a = (k * 144.0f - 90.0f) * 3.14159265f / 180.0f;
    star.push_back(Point{50 + 40 * std::cos(a), 50 + 40 * std::sin(a)});
  }
  Canvas c(100, 100);
  fill_polygon(c, star, 0, 0, 100, 100, kWhite);
  // Inside is decided by the parity of crossings; a rule that counted turns around the point would
  // fill this pentagon.
  EXPECT_EQ(alpha_at(c, 50, 50), 0.0f);   // the inner pentagon: crossed twice
  EXPECT_EQ(alpha_at(c, 49, 18), 1.0f);   // inside the top point
  EXPECT_EQ(alpha_at(c, 5, 95), 0.0f);
  // A pixel half covered by a vertical edge at x = 10.5 gets 8 of 16 samples.
  const Point sq[] = {{10.5f, 2}, {20, 2}, {20, 8}, {10.5f, 8}};
  // The sample columns of pixel 10 are at 10.125, 10.375, 10.625 and 10.875. The last two lie
  // right of the edge, each with four rows, which makes 8.
  Canvas s(30, 10);
  fill_polygon(s, sq, 0, 0, 30, 10, kWhite);
  EXPECT_FLOAT_EQ(alpha_at(s, 10, 5), 0.5f);
  Canvas e(30, 10), blank(30, 10);
  fill_polygon(e, std::span<const Point>{}, 0, 0, 30, 10, kWhite);
  expect_same_pixels(e, blank);
}

// Random polygons (self-crossing, partly outside, with gradients and opacity) against the plain
// count: 16 samples per pixel, each testing every edge.
TEST(Polygon, RunsEqualThePlainSampleCount) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> pos(-15.0f, 95.0f), u(0.0f, 1.0f);
  // Offsets of the 4 by 4 sample grid within a pixel. They are exact in binary, so an edge can be
  // placed precisely on a sample column.
  static constexpr float kOff[4] = {0.125f, 0.375f, 0.625f, 0.875f};
  for (int n = 0; n < 60; ++n) {
    // At least three points, which the edits of pts[1] and pts[2] below rely on.
    std::vector<Point> pts(3 + rng() % 7);
    for (Point& p : pts) p = Point{pos(rng), pos(rng)};
    if (n % 5 == 0) pts[1].y = pts[0].y;  // a horizontal edge
    if (n % 4 == 3) pts[2].x = pts[1].x = std::floor(pts[1].x) + 0.125f;  // an edge along a sample column
    const Rgba a{u(rng), u(rng), u(rng), u(rng)}, b{u(rng), u(rng), u(rng), 1};
    Paint paint = Paint::solid(n % 4 ? a : Rgba{a.r, a.g, a.b, 1});
    // A vertical gradient has one colour along a row, while the diagonal one below changes along
    // it too, so both kinds of run are compared.
    if (n % 3 == 1) paint = Paint::linear(0, 5, 0, 70, a, b);
    if (n % 3 == 2) paint = Paint::linear(5, 5, 70, 60, a, b);
    const Canvas base = n % 2 ? noise_canvas(90, 80, n) : Canvas(90, 80, Pixel{0.1f, 0.2f, 0.3f, 1});
    Canvas fast = base, ref = base;
    fast.opacity = ref.opacity = n % 6 == 0 ? 0.7f : 1.0f;
    // These bounds enclose the whole 90 by 80 canvas, so the reference can visit every pixel
    // without working out a region.
    fill_polygon(fast, pts, -5, -5, 95, 85, paint);
    Pixel* px = ref.write();
    for (int j = 0; j < 80; ++j)
      for (int i = 0; i < 90; ++i) {
        int count = 0;
        for (float oy : kOff)
          for (float ox : kOff) {
            const float sx = i + ox, sy = j + oy;
            bool inside = false;
            for (size_t e = 0; e < pts.size(); ++e) {
              // Edge e runs from the previous point to point e; edge 0 closes the outline from the
              // last point.
              const Point& p = pts[e == 0 ? pts.size() - 1 : e - 1];
              const Point& q = pts[e];
              // The range is half open, so a corner shared by an upper and a lower edge counts
              // once. A horizontal edge has equal ends and never passes, which also keeps the
              // division below from dividing by zero.
              if (!(std::min(p.y, q.y) <= sy && sy < std::max(p.y, q.y))) continue;
              // Only crossings strictly to the right flip the state, so a sample lying exactly on
              // an edge is not flipped by it. The edges placed on a sample column above test this.
              if (p.x + (sy - p.y) * (q.x - p.x) / (q.y - p.y) > sx) inside = !inside;
            }
            count += inside;
          }
        if (count == 0) continue;
        const Rgba col = paint_at(paint, i + 0.5f, j + 0.5f);
        blend_pixel(px[i + j * 90], col.r, col.g, col.b, static_cast<float>(count) / 16.0f * col.a * ref.opacity);
      }
    SCOPED_TRACE(n);
    expect_same_pixels(fast, ref);
    if (HasFailure()) return;
  }
}

TEST(Clip, ScalesOnlyOutsidePixelsAndLeavesTransparentCornersAlone) {
  Canvas c(40, 40, Pixel{0.5f, 0.25f, 0.125f, 1});
  clip_round_rect(c, 0, 0, 40, 40, 10);
  const Pixel corner = c.at(0, 0);
  EXPECT_EQ(corner.a, 0.0f);
  const Pixel edge = c.at(2, 3);  // on the corner's arc: partly transparent, colour scaled alike
  ASSERT_GT(edge.a, 0.0f);
  ASSERT_LT(edge.a, 1.0f);
  // The centre (2.5, 3.5) is about 9.92 from the arc's centre (10, 10), so coverage is about 10.5
  // − 9.92 = 0.58. All four channels are scaled by it, which keeps colour and alpha in step.
  EXPECT_FLOAT_EQ(edge.r, 0.5f * edge.a);
  EXPECT_FLOAT_EQ(edge.g, 0.25f * edge.a);
  EXPECT_EQ(c.at(20, 20).a, 1.0f);
  EXPECT_EQ(c.at(20, 0).a, 1.0f);  // the first row's centre lies half a pixel inside: full

  Canvas t = c;
  Canvas again = c;
  clip_round_rect(again, 0, 0, 40, 40, 10);
  for (size_t i = 0; i < c.pixel_count(); ++i) {
    // Clipping twice only changes pixels whose coverage is fractional (they scale again).
    const float k = round_rect_coverage((i % 40) + 0.5f, (i / 40) + 0.5f, 0, 0, 40, 40, 10);
    // Scaling by 1 changes nothing, and a pixel scaled by 0 is already zero, so both must survive
    // a second clip unchanged.
    if (k == 0.0f || k == 1.0f) {
      ASSERT_EQ(again.data()[i], t.data()[i]);
    }
  }
}

// Random rectangles, shadows, discs and strokes, partly outside too, against the plain evaluation.
TEST(Splits, EqualThePlainEvaluationBitForBit) {
  // The fixed seed makes a reported case repeatable. All draws come from this one sequence, so
  // adding or removing one changes every case after it.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-20.0f, 90.0f), size(0.0f, 80.0f), rad(-3.0f, 40.0f), u(0.0f, 1.0f);
  for (int n = 0; n < 200; ++n) {
    const float x = pos(rng), y = pos(rng), w = size(rng), h = size(rng), r = rad(rng);
    const Rgba a{u(rng), u(rng), u(rng), u(rng)}, b{u(rng), u(rng), u(rng), 1};
    Paint paint = Paint::solid(a);
    if (n % 3 == 1) paint = Paint::linear(x, y, x, y + h, a, b);
    if (n % 3 == 2) paint = Paint::linear(x, y, x + w, y + h, a, b);
    // The drawing calls get the raw r, from −3 to 40, which can be negative or more than half a
    // side. The references use the limited radius.
    const float rr = round_rect_radius(w, h, r);
    const Canvas base = noise_canvas(80, 70, n);
    SCOPED_TRACE(testing::Message() << "case " << n << " x " << x << " y " << y << " w " << w << " h " << h << " r " << r);
    {
      Canvas fast = base, ref = base;
      fast.opacity = ref.opacity = n % 2 ? 1.0f : 0.8f;
      fill_round_rect(fast, x, y, w, h, r, paint);
      // Coverage reaches zero half a pixel outside the edge, so a margin of one pixel takes in
      // every pixel that can change.
      reference_shade(ref, x - 1, y - 1, x + w + 1, y + h + 1, paint,
                      [&](float px, float py) { return 0.5f - round_rect_distance(px, py, x, y, w, h, rr); });
      expect_same_pixels(fast, ref);
    }
    {
      // The margin is four sigma: a blur of 20 gives m = 28 and sigma = 7. The falloff is still
      // exp(−8), about 0.0003, at that distance, so where the region ends is part of the expected
      // picture.
      const float blur = u(rng) * 20, m = std::max(1.4f * blur, 2.0f), sigma = std::max(0.35f * blur, 0.5f);
      Canvas fast = base, ref = base;
      draw_shadow(fast, x, y, w, h, r, blur, a);
      reference_shade(ref, x - m, y - m, x + w + m, y + h + m, Paint::solid(a), [&](float px, float py) {
        const float d = round_rect_distance(px, py, x, y, w, h, rr);
        // Distance is negative inside the rectangle; treating it as 0 gives full strength
        // everywhere under the shape.
        const float z = (d > 0 ? d : 0) / sigma;
        return std::exp(-0.5f * (z * z));
      });
      expect_same_pixels(fast, ref);
    }
    {
      const float lw = u(rng) * 6;
      Canvas fast = base, ref = base;
      stroke_round_rect(fast, x, y, w, h, r, lw, paint);
      reference_shade(ref, x - 1, y - 1, x + w + 1, y + h + 1, paint, [&](float px, float py) {
        const float d = round_rect_distance(px, py, x, y, w, h, rr);
        // The stroke lies inside the outline, between distance 0 and −lw. With lw = 3, distance
        // −1.5 gives 2, clamped to 1, and distance −3 gives 0.5 at the inner edge.
        return std::min(0.5f - d, d + 0.5f + lw);
      });
      expect_same_pixels(fast, ref);
    }
    {
      const float cr = size(rng) / 2;
      Canvas fast = base, ref = base;
      fill_circle(fast, x, y, cr, paint);
      reference_shade(ref, x - cr - 1, y - cr - 1, x + cr + 1, y + cr + 1, paint, [&](float px, float py) {
        const float dx = px - x, dy = py - y;
        return cr + 0.5f - std::sqrt(dx * dx + dy * dy);
      });
      expect_same_pixels(fast, ref);
    }
    {
      // Lines, rings, diamonds and sparkles, each against its plain formula over its region.
      const float lw = 0.5f + u(rng) * 8, x2 = pos(rng), y2 = pos(rng);
      const float rr2 = 2 + size(rng) / 2, th = 1 + u(rng) * 12, frac = n % 4 == 0 ? 1.0f : u(rng);
      const float dsz = 0.5f + size(rng) / 3;
      // rc is the middle radius of the band and hh half its thickness plus the half-pixel fade. A
      // small ring with a thick band can make rc negative, and the comparison holds there too.
      const float half = th * 0.5f, rc = rr2 - half, hh = half + 0.5f, limit = kTwoPi * frac;
      // Centre of the end cap: the point on the middle line at the angle where the ring stops,
      // clockwise from 12 o'clock.
      const float ex = x2 + std::sin(limit) * rc, ey = y2 - std::cos(limit) * rc;
      const float e = lw * 0.5f + 1.0f, ldx = x2 - x, ldy = y2 - y;
      float len2 = ldx * ldx + ldy * ldy;
      // Keeps the projection below from dividing by zero when both ends coincide; the line is then
      // a round dot.
      if (!(len2 >= 0.000001f)) len2 = 0.000001f;
      // The functions capture this case's locals by reference, so they must be called before the
      // enclosing block ends.
      struct Shape {
        const char* name;
        std::function<void(Canvas&)> draw, reference;
      };
      const Shape shapes[] = {
          {"line", [&](Canvas& c) { draw_line(c, x, y, x2, y2, lw, paint); },
           [&](Canvas& c) {
             reference_shade(c, std::min(x, x2) - e, std::min(y, y2) - e, std::max(x, x2) + e, std::max(y, y2) + e,
                             paint, [&](float px, float py) {
                               // Position of the nearest point along the segment. Limiting it to 0
                               // to 1 makes distances beyond an end count from the end point,
                               // which gives the round caps.
                               const float t = clamp01(((px - x) * ldx + (py - y) * ldy) / len2);
                               const float qx = px - (x + t * ldx), qy = py - (y + t * ldy);
                               return lw * 0.5f + 0.5f - std::sqrt(qx * qx + qy * qy);
                             });
           }},
          {"ring", [&](Canvas& c) { draw_ring(c, x2, y2, rr2, th, frac, paint); },
           [&](Canvas& c) {
             reference_shade(c, x2 - rr2 - 1, y2 - rr2 - 1, x2 + rr2 + 1, y2 + rr2 + 1, paint, [&](float px, float py) {
               const float dx = px - x2, dy = py - y2;
               float J = clamp01(hh - std::fabs(std::sqrt(dx * dx + dy * dy) - rc));
               if (frac < 1.0f && J != 0.0f) {
                 // With these arguments the angle is 0 at 12 o'clock and grows clockwise: 3
                 // o'clock gives a quarter turn. The left half comes out negative and is moved up
                 // by a full turn, so 9 o'clock gives three quarters.
                 float ang = std::atan2(dx, -dy);
                 if (ang < 0.0f) ang += kTwoPi;
                 // The band is cut off hard past the limit; the two caps are then joined in by
                 // taking the greatest coverage, which covers the cut at both ends.
                 if (ang > limit) J = 0.0f;
                 const float ax = px - x2, ay = py - (y2 - rc), bx = px - ex, by = py - ey;
                 J = std::max(J, std::max(hh - std::sqrt(ax * ax + ay * ay), hh - std::sqrt(bx * bx + by * by)));
               }
               return J;
             });
           }},
          {"diamond", [&](Canvas& c) { fill_diamond(c, x, y2, dsz, paint); },
           [&](Canvas& c) {
             reference_shade(c, x - dsz - 1, y2 - dsz - 1, x + dsz + 1, y2 + dsz + 1, paint, [&](float px, float py) {
               // The sum of the offsets changes by the square root of 2 per pixel across a slanted
               // edge, so the factor 0.7071 turns it into true distance before the half-pixel
               // fade.
               return (dsz - std::fabs(px - x) - std::fabs(py - y2)) * 0.70710677f + 0.5f;
             });
           }},
          {"sparkle", [&](Canvas& c) { fill_sparkle(c, x2, y, dsz, paint); },
           [&](Canvas& c) {
             reference_shade(c, x2 - dsz - 1, y - dsz - 1, x2 + dsz + 1, y + dsz + 1, paint, [&](float px, float py) {
               const float ax = std::fabs(px - x2), ay = std::fabs(py - y);
               // On an axis the product is zero and the point reaches the full size. On the
               // diagonal it pinches the shape: size 6 with both offsets 3 gives 6.5 − 6 − 4.5 =
               // −4.
               return dsz + 0.5f - ax - ay - 3.0f * ax * ay / dsz;
             });
           }},
      };
      for (const Shape& sh : shapes) {
        SCOPED_TRACE(sh.name);
        Canvas fast = base, ref = base;
        fast.opacity = ref.opacity = n % 2 ? 1.0f : 0.8f;
        sh.draw(fast);
        sh.reference(ref);
        expect_same_pixels(fast, ref);
      }
    }
    {
      Canvas fast = base, ref = base;
      clip_round_rect(fast, x, y, w, h, r);
      Pixel* p = ref.write();
      // Clipping changes what lies outside the rectangle, so the reference walks the whole canvas
      // and not a region around the shape.
      for (uint32_t j = 0; j < ref.height; ++j)
        for (uint32_t i = 0; i < ref.width; ++i) {
          const float k = clamp01(0.5f - round_rect_distance(i + 0.5f, j + 0.5f, x, y, w, h, rr));
          if (k < 1.0f) {
            Pixel& q = p[i + j * ref.width];
            q = Pixel{q.r * k, q.g * k, q.b * k, q.a * k};
          }
        }
      expect_same_pixels(fast, ref);
    }
    // A failed comparison returns only from the helper, so this stops at the first bad case
    // instead of reporting hundreds.
    if (HasFailure()) return;
  }
}

TEST(Splits, LongOpaqueRunsEqualThePlainEvaluation) {
  // Wide enough for the streamed stores of long opaque runs, with an unaligned start.
  const Canvas base = noise_canvas(1500, 6, 99);
  Canvas fast = base, ref = base;
  const Rgba solid{0.2f, 0.4f, 0.6f, 1};
  // The rectangle spans −2 to 10 in y with a radius of 2, so its rounded corners miss all six rows
  // and each row is one long run with soft ends.
  fill_round_rect(fast, 3.3f, -2, 1490, 12, 2, solid);
  const float rr = round_rect_radius(1490, 12, 2);
  reference_shade(ref, 2.3f, -3, 1494.3f, 11, Paint::solid(solid),
                  [&](float px, float py) { return 0.5f - round_rect_distance(px, py, 3.3f, -2, 1490, 12, rr); });
  expect_same_pixels(fast, ref);
  EXPECT_EQ(fast.at(700, 3), premultiply(solid));
}

// Every shape partly or wholly outside a small canvas: only its inside part drawn, nothing written
// beyond the array (ASan watches the heap block).
TEST(Bounds, ShapesOutsideTheCanvasStayInside) {
  const float spots[][2] = {{-50, -50}, {-3, 5}, {5, -3}, {14, 5}, {5, 14}, {30, 30}, {-1e9f, 3}, {1e9f, 1e9f}};
  const Point tri[] = {{-40, -10}, {30, 4}, {2, 40}};
  for (const auto& s : spots) {
    // The loop states no expectations: it passes when all the calls return without a bad access.
    Canvas c(16, 12);
    const float x = s[0], y = s[1];
    fill_round_rect(c, x, y, 20, 9, 4, kWhite);
    fill_round_rect(c, x, y, 20, 9, 4, Paint::linear(x, y, x + 3, y + 9, kWhite, Rgba{0, 0, 0, 1}));
    stroke_round_rect(c, x, y, 40, 30, 6, 2, kWhite);
    draw_shadow(c, x, y, 20, 9, 4, 8, Rgba{0, 0, 0, 0.5f});
    fill_circle(c, x, y, 7, kWhite);
    draw_ring(c, x, y, 8, 3, 0.6f, kWhite);
    draw_line(c, x, y, x + 30, y - 20, 3, kWhite);
    fill_diamond(c, x, y, 6, kWhite);
    fill_sparkle(c, x, y, 6, kWhite);
    fill_polygon(c, tri, x, y, x + 100, y + 100, kWhite);
    clip_round_rect(c, x, y, 10, 10, 3);
  }
  Canvas empty(0, 0);
  fill_round_rect(empty, 0, 0, 5, 5, 1, kWhite);
  clip_round_rect(empty, 0, 0, 5, 5, 1);
  // Size fields that disagree with the array: nothing drawn, nothing read out of bounds.
  Canvas lying(4, 4);
  // Width times height now claims 400 pixels, while the array holds 16.
  lying.width = 100;
  fill_round_rect(lying, 0, 0, 100, 4, 1, kWhite);
  clip_round_rect(lying, 0, 0, 50, 4, 1);
  EXPECT_EQ(lying.data()[0].a, 0.0f);
  // Not-a-number and infinite arguments draw something or nothing, but stay inside and end.
  const float nan = std::nanf(""), inf = INFINITY;
  for (const float v : {nan, inf, -inf}) {
    Canvas c(40, 8);
    fill_round_rect(c, v, 1, 30, 5, 2, kWhite);
    fill_round_rect(c, 1, 1, v, 5, v, kWhite);
    fill_circle(c, 20, 4, v, kWhite);
    fill_circle(c, v, 4, 3, Rgba{1, 1, 1, 0.5f});
    clip_round_rect(c, 0, 0, v, 8, 3);
    draw_shadow(c, 2, 2, 20, 4, v, 3, kWhite);
  }
  Canvas far(10, 10), blank(10, 10);
  fill_circle(far, 100, 100, 5, kWhite);
  draw_line(far, -50, -50, -20, -20, 4, kWhite);
  expect_same_pixels(far, blank);
}

TEST(SmallShapes, DiamondSparkleAndLineCoverage) {
  Canvas d(20, 20);
  fill_diamond(d, 10, 10, 5, kWhite);
  EXPECT_EQ(alpha_at(d, 9, 9), 1.0f);
  // Pixel (14, 9): |dx| + |dy| = 4.5 + 0.5 = 5 → exactly on the edge, 0.5.
  EXPECT_FLOAT_EQ(alpha_at(d, 14, 9), 0.5f);
  Canvas s(20, 20);
  // Pixel (13, 9) has offsets 3.5 and 0.5, giving 6.5 − 4 − 0.875 = 1.625, clamped to 1. Pixel
  // (13, 13) has 3.5 twice, and 6.5 − 7 − 6.125 is far below zero.
  fill_sparkle(s, 10, 10, 6, kWhite);
  EXPECT_EQ(alpha_at(s, 13, 9), 1.0f);       // along an axis the point reaches out
  EXPECT_EQ(alpha_at(s, 13, 13), 0.0f);      // the diagonal is pinched in
  Canvas l(20, 20);
  draw_line(l, 2, 10, 18, 10, 2, kWhite);
  EXPECT_EQ(alpha_at(l, 10, 9), 1.0f);
  EXPECT_FLOAT_EQ(alpha_at(l, 10, 11), 0.0f);  // centre 1.5 from the line: 1 + 0.5 − 1.5
  // The centre (18.5, 9.5) is the square root of 0.5 from the end point (18, 10), so about 0.79
  // remains.
  EXPECT_NEAR(alpha_at(l, 18, 9), 1.5f - std::sqrt(0.5f), 1e-6f);  // past the end: the round cap
}

}  // namespace
}  // namespace ach
