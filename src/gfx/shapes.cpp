// Anti-aliased shapes. Each shape has one coverage formula evaluated per pixel; the fast paths
// (runs over the flat parts of rectangles, shadows and discs) only take over where they give the
// very same float results, so a split picture equals the plain per-pixel one bit for bit. Shapes
// draw through a Surface, so a run over segments that hold one colour costs per segment.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/row_spans.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ach {

namespace {

inline float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Per-pixel evaluation over columns x0..x1 and rows y0..y1 of a coverage function (unclamped).
// A solid or vertical-gradient paint has one colour per row: (px − x0) × (x1 − x0) is ±0 for
// every px, so the colour taken once per row is the very one each pixel would get.
template <class Cov>
void shade(Pixel* base, size_t stride, int x0, int y0, int x1, int y1, const Paint& paint, float op,
           const Cov& cov) {
  if (x0 >= x1 || y0 >= y1) return;
  const bool per_row = paint.kind != Paint::kLinear || paint.x0 == paint.x1;
  for (int j = y0; j < y1; ++j) {
    const float py = static_cast<float>(j) + 0.5f;
    Pixel* row = base + static_cast<size_t>(j) * stride;
    if (per_row) {
      const Rgba col = paint_at(paint, static_cast<float>(x0) + 0.5f, py);
      for (int i = x0; i < x1; ++i) {
        const float k = clamp01(cov(static_cast<float>(i) + 0.5f, py));
        if (k <= 0.0f) continue;
        blend_pixel(row[i], col.r, col.g, col.b, k * col.a * op);
      }
    } else {
      for (int i = x0; i < x1; ++i) {
        const float px = static_cast<float>(i) + 0.5f;
        const float k = clamp01(cov(px, py));
        if (k <= 0.0f) continue;
        const Rgba col = paint_at(paint, px, py);
        blend_pixel(row[i], col.r, col.g, col.b, k * col.a * op);
      }
    }
  }
}

// The rounded rectangle's horizontal term at column i, exactly as round_rect_distance computes it.
inline float round_rect_qx(int i, float x, float w, float r) {
  return std::fabs((static_cast<float>(i) + 0.5f) - (x + w * 0.5f)) - (w * 0.5f - r);
}
inline float round_rect_qy(float py, float y, float h, float r) {
  return std::fabs(py - (y + h * 0.5f)) - (h * 0.5f - r);
}

// Columns [sx0, sx1) between the corners, where the distance depends on the row alone. Checked at
// both ends in float: the horizontal term only grows towards the ends, so the checked interval
// holds throughout.
void stripe_columns(float x, float w, float r, int lo, int hi, int& sx0, int& sx1) {
  const float a = std::ceil(x + r), b = std::floor(x + w - r);
  sx0 = !(a > static_cast<float>(lo)) ? lo : (a >= static_cast<float>(hi) ? hi : static_cast<int>(a));
  sx1 = !(b > static_cast<float>(lo)) ? lo : (b >= static_cast<float>(hi) ? hi : static_cast<int>(b));
  auto ok = [&](int i) { return round_rect_qx(i, x, w, r) <= 0.0f; };
  while (sx0 < sx1 && !ok(sx0)) ++sx0;
  while (sx1 > sx0 && !ok(sx1 - 1)) --sx1;
  if (sx0 >= sx1) sx0 = sx1 = lo;
}

// The column of [lo, hi) nearest to the centre c: where a term |px − c| is smallest.
int nearest_column(float c, int lo, int hi) {
  const float f = std::floor(c);
  if (!(f > static_cast<float>(lo))) return lo;
  if (f >= static_cast<float>(hi - 1)) return hi - 1;
  return static_cast<int>(f);
}

// The interval of columns around `peak` (where pred holds) where pred holds, for a pred that holds
// on an interval: found by halving, so its cost does not grow with the width.
template <class Pred>
void interval_around(int peak, int lo, int hi, const Pred& pred, int& a, int& b) {
  if (peak < lo || peak >= hi || !pred(peak)) {
    a = b = peak;
    return;
  }
  int l = lo, r = peak;  // first column that holds lies in [l, r]
  while (l < r) {
    const int m = l + (r - l) / 2;
    if (pred(m)) r = m; else l = m + 1;
  }
  a = l;
  l = peak, r = hi - 1;  // last column that holds lies in [l, r]
  while (l < r) {
    const int m = l + (r - l + 1) / 2;
    if (pred(m)) l = m; else r = m - 1;
  }
  b = l + 1;
}

// A rounded rectangle row by row. Along a row the coverage k = clamp(0.5 − d) only falls from the
// column nearest the centre towards both ends (the horizontal term grows, and the distance with
// it), so a row is a middle run where k equals the row's own value, and a few edge pixels on each
// side down to where k reaches 0. The middle run is found from two column sets that hold for every
// row: between the corners horizontally (qx ≤ 0), the distance is qy whenever qy > 0; and where
// 0.5 − (qx − r) ≥ 1, a row with qy ≤ 0 has k = the row's value. Only the few columns beyond them
// are tried one by one, so a row costs its edges, not its width.
struct RoundRectRows {
  float x, y, w, h, r;
  float cxm, hwr, cym, hhr;
  int lo, hi;
  int peak;
  int stripe_a, stripe_b;  // qx ≤ 0
  int full_a, full_b;      // 0.5 − (qx − r) ≥ 1

  RoundRectRows(float x_, float y_, float w_, float h_, float r_, int lo_, int hi_)
      : x(x_), y(y_), w(w_), h(h_), r(r_), cxm(x_ + w_ * 0.5f), hwr(w_ * 0.5f - r_), cym(y_ + h_ * 0.5f),
        hhr(h_ * 0.5f - r_), lo(lo_), hi(hi_) {
    peak = nearest_column(cxm, lo, hi);
    // The smallest qx may sit one column either side of the estimate (a tie or a rounding).
    for (int i : {peak - 1, peak + 1})
      if (i >= lo && i < hi && qx(i) < qx(peak)) peak = i;
    interval_around(peak, lo, hi, [&](int i) { return qx(i) <= 0.0f; }, stripe_a, stripe_b);
    interval_around(peak, lo, hi, [&](int i) { return 0.5f - (qx(i) - r) >= 1.0f; }, full_a, full_b);
  }

  float qx(int i) const { return std::fabs((static_cast<float>(i) + 0.5f) - cxm) - hwr; }
  float qy(float py) const { return std::fabs(py - cym) - hhr; }
  // The coverage of column i in a row with term qy: round_rect_coverage's very operations.
  float k(int i, float qyv) const {
    const float qxv = qx(i);
    const float D = (qxv <= 0.0f || qyv <= 0.0f) ? (qxv > qyv ? qxv : qyv) : std::sqrt(qxv * qxv + qyv * qyv);
    return clamp01(0.5f - (D - r));
  }
  float row_value(float qyv) const { return clamp01(0.5f - (qyv - r)); }

  // The middle run [a, b) of a row whose coverage there is krow (> 0).
  void run(float qyv, float krow, int& a, int& b) const {
    if (qyv <= 0.0f) {
      a = full_a, b = full_b;
    } else {
      a = stripe_a, b = stripe_b;
    }
    if (a >= b) a = b = peak;
    while (b < hi && k(b, qyv) == krow) ++b;
    if (a == b) {
      if (b == peak) return;  // the peak itself is below the row's value: no run
    }
    while (a > lo && k(a - 1, qyv) == krow) --a;
  }
};

// Whether the angle atan2(u, v) (from 12 o'clock, clockwise, 2π added when negative) exceeds the
// arc's `limit`, exactly as the single-precision atan2 decides it. Two cross products with 12
// o'clock and with the limit's direction settle every angle farther than 1e-4 from both (atan2's
// error is far below that); only angles closer to them take atan2 itself.
struct ArcTest {
  float limit;
  double sin_l, cos_l;
  bool half;  // limit ≤ π
  explicit ArcTest(float l)
      : limit(l), sin_l(std::sin(static_cast<double>(l))), cos_l(std::cos(static_cast<double>(l))),
        half(l <= 3.141592653589793) {}
  bool beyond(float u, float v) const {
    constexpr double kMargin = 1.0e-4;
    const double du = u, dv = v, scale = kMargin * (std::fabs(du) + std::fabs(dv));
    const double side = du * cos_l - dv * sin_l;  // |p| sin(angle − limit)
    if (!(std::fabs(side) > scale) || (dv > 0.0 && !(std::fabs(du) > scale))) {
      float ang = std::atan2(u, v);
      if (ang < 0.0f) ang += kTwoPi;
      return ang > limit;
    }
    return half ? (du < 0.0 || side > 0.0) : (du < 0.0 && side > 0.0);
  }
  // Whether `beyond` gives one answer for every u in [ua, ub] (of one sign) at this v, and which.
  // The cross product is linear in u and the margin convex, so a test settled with twice the
  // margin at both ends is settled in between, by the same signs: beyond never takes atan2 there,
  // or takes it where the angle lies so far from the limit that atan2 agrees.
  bool settled(float ua, float ub, float v, bool& answer) const {
    if (!((ua < 0.0f && ub < 0.0f) || (ua > 0.0f && ub > 0.0f))) return false;
    constexpr double kWide = 2.0e-4;
    const double dv = v;
    double side[2];
    const float ends[2] = {ua, ub};
    for (int e = 0; e < 2; ++e) {
      const double du = ends[e], scale = kWide * (std::fabs(du) + std::fabs(dv));
      side[e] = du * cos_l - dv * sin_l;
      if (!(std::fabs(side[e]) > scale) || (dv > 0.0 && !(std::fabs(du) > scale))) return false;
    }
    if ((side[0] > 0.0) != (side[1] > 0.0)) return false;
    answer = half ? (ua < 0.0f || side[0] > 0.0) : (ua < 0.0f && side[0] > 0.0);
    return true;
  }
};

// One row of a shape whose coverage k(i) (clamped) only falls away from the column `peak` on
// both sides: the fully covered middle (found by halving) as one run, then pixel by pixel outwards
// until k reaches 0. The pixels it leaves out all have k = 0, so the row equals the plain one.
template <class K>
void walk_row(Surface& s, int j, int lo, int hi, int peak, const K& k, const Rgba& col, float op) {
  int a, b;
  interval_around(peak, lo, hi, [&](int i) { return k(i) >= 1.0f; }, a, b);
  if (a < b) {
    s.run(j, a, b, col, 1.0f * col.a * op);
  } else {
    a = b = peak;
  }
  Pixel* line = s.row(j);
  for (int i = a - 1; i >= lo; --i) {
    const float kk = k(i);
    if (kk <= 0.0f) break;
    s.need(j, i, i + 1);
    blend_pixel(line[i], col.r, col.g, col.b, kk * col.a * op);
  }
  for (int i = b; i < hi; ++i) {
    const float kk = k(i);
    if (kk <= 0.0f) break;
    s.need(j, i, i + 1);
    blend_pixel(line[i], col.r, col.g, col.b, kk * col.a * op);
  }
}

// The column of [lo, hi) whose centre is nearest to c, exactly as |px − c| is computed.
int peak_column(float c, int lo, int hi) {
  int p = nearest_column(c, lo, hi);
  auto dist = [&](int i) { return std::fabs((static_cast<float>(i) + 0.5f) - c); };
  for (int i : {p - 1, p + 1})
    if (i >= lo && i < hi && dist(i) < dist(p)) p = i;
  return p;
}

// Columns of region R whose centres may lie in [x_lo, x_hi] (in canvas pixels), with a pixel to
// spare on either side; false when the span misses the region. Bounds come from the exact shape,
// widened by a pixel and more, so every pixel a rounding could still cover stays inside.
bool centre_span(double x_lo, double x_hi, const PixelRegion& R, int& a, int& b) {
  if (!(x_lo <= x_hi)) return false;
  const double fa = std::floor(x_lo - 0.5) - 1.0, fb = std::ceil(x_hi - 0.5) + 2.0;
  a = fa <= R.x0 ? R.x0 : (fa >= R.x1 ? R.x1 : static_cast<int>(fa));
  b = fb <= R.x0 ? R.x0 : (fb >= R.x1 ? R.x1 : static_cast<int>(fb));
  return a < b;
}

// Whether coordinates are small enough for the pixel-and-more margins of centre_span to hold
// whatever float rounding does (beyond that, shapes take their whole region).
bool spans_safe(std::initializer_list<float> v) {
  for (float f : v)
    if (!(std::fabs(f) < 1.0e5f)) return false;
  return true;
}

}  // namespace

void fill_round_rect(Canvas& c, float x, float y, float w, float h, float radius, const Paint& paint) {
  const PixelRegion R = pixel_region(c, x - 1.0f, y - 1.0f, x + w + 1.0f, y + h + 1.0f);
  if (R.empty()) return;
  const float r = round_rect_radius(w, h, radius);
  Surface s(c);
  const float op = c.opacity;
  if (paint.kind == Paint::kLinear && paint.x0 != paint.x1) {
    s.need(R);
    shade(s.row(0), c.width, R.x0, R.y0, R.x1, R.y1, paint, op,
          [=](float px, float py) { return 0.5f - round_rect_distance(px, py, x, y, w, h, r); });
    return;
  }
  const RoundRectRows rows(x, y, w, h, r, R.x0, R.x1);
  // The pixels a row touches one by one lie at its two ends: ask for them a few rows ahead.
  const int edge_a = std::min(R.x1, std::max(rows.full_a, rows.stripe_a) + static_cast<int>(RowSpans::kSpan));
  const int edge_b = std::max(R.x0, std::min(rows.full_b, rows.stripe_b) - static_cast<int>(RowSpans::kSpan));
  auto ahead = [&](int j) {
    s.prefetch(j, R.x0, edge_a);
    s.prefetch(j, edge_b, R.x1);
  };
  constexpr int kAhead = 3;
  for (int j = R.y0; j < std::min(R.y0 + kAhead, R.y1); ++j) ahead(j);
  for (int j = R.y0; j < R.y1; ++j) {
    if (j + kAhead < R.y1) ahead(j + kAhead);
    const float py = static_cast<float>(j) + 0.5f;
    const float qy = rows.qy(py);
    const float krow = rows.row_value(qy);
    if (!(krow > 0.0f)) continue;  // no column of this row is covered more than the row's value
    const Rgba col = paint_at(paint, static_cast<float>(R.x0) + 0.5f, py);
    int a, b;
    rows.run(qy, krow, a, b);
    s.run(j, a, b, col, krow * col.a * op);
    Pixel* line = s.row(j);
    for (int i = a - 1; i >= R.x0; --i) {
      const float k = rows.k(i, qy);
      if (k <= 0.0f) break;
      s.need(j, i, i + 1);
      blend_pixel(line[i], col.r, col.g, col.b, k * col.a * op);
    }
    for (int i = b; i < R.x1; ++i) {
      const float k = rows.k(i, qy);
      if (k <= 0.0f) break;
      s.need(j, i, i + 1);
      blend_pixel(line[i], col.r, col.g, col.b, k * col.a * op);
    }
  }
}

void stroke_round_rect(Canvas& c, float x, float y, float w, float h, float radius, float line_width,
                       const Paint& paint) {
  const PixelRegion R = pixel_region(c, x - 1.0f, y - 1.0f, x + w + 1.0f, y + h + 1.0f);
  if (R.empty()) return;
  const float r = round_rect_radius(w, h, radius);
  Surface s(c);
  Pixel* base = s.row(0);
  const size_t stride = c.width;
  const float op = c.opacity;
  const float lw = line_width;
  auto cov = [=](float px, float py) {
    const float d = round_rect_distance(px, py, x, y, w, h, r);
    const float outer = 0.5f - d, inner = d + 0.5f + lw;
    return outer < inner ? outer : inner;
  };
  if (paint.kind == Paint::kLinear && paint.x0 != paint.x1) {
    const float m = std::ceil(std::max(radius, lw) + 1.0f);
    if (!(2.0f * m < std::min(w, h))) {
      s.need(R);
      shade(base, stride, R.x0, R.y0, R.x1, R.y1, paint, op, cov);
      return;
    }
    const float top_end = std::floor(y + m), bottom_start = std::ceil(y + h - m);
    const PixelRegion bands[4] = {
        pixel_region(c, x - 1.0f, y - 1.0f, x + w + 1.0f, top_end),
        pixel_region(c, x - 1.0f, bottom_start, x + w + 1.0f, y + h + 1.0f),
        pixel_region(c, x - 1.0f, top_end, x + lw + 1.0f, bottom_start),
        pixel_region(c, x + w - lw - 1.0f, top_end, x + w + 1.0f, bottom_start),
    };
    for (const PixelRegion& b : bands) {
      if (b.empty()) continue;
      s.need(b);
      shade(base, stride, b.x0, b.y0, b.x1, b.y1, paint, op, cov);
    }
    return;
  }
  // Row by row: where the distance is the row's own (d = qy − r) the band has one value, a run; on
  // each side the distance only grows outwards, so the band is covered from where d + 0.5 + lw
  // turns positive (found by halving) out to where 0.5 − d reaches 0.
  const RoundRectRows rows(x, y, w, h, r, R.x0, R.x1);
  auto dist = [&](int i, float qy) {
    const float qx = rows.qx(i);
    const float D = (qx <= 0.0f || qy <= 0.0f) ? (qx > qy ? qx : qy) : std::sqrt(qx * qx + qy * qy);
    return D - r;
  };
  for (int j = R.y0; j < R.y1; ++j) {
    const float py = static_cast<float>(j) + 0.5f;
    const float qy = rows.qy(py);
    const Rgba col = paint_at(paint, static_cast<float>(R.x0) + 0.5f, py);
    int a, b;
    if (qy > 0.0f) {
      a = rows.stripe_a, b = rows.stripe_b;
    } else {
      interval_around(rows.peak, R.x0, R.x1, [&](int i) { return rows.qx(i) <= qy; }, a, b);
    }
    if (a >= b) a = b = rows.peak;
    const float dm = qy - r;
    const float km = clamp01(std::min(0.5f - dm, dm + 0.5f + lw));
    if (a < b && km > 0.0f) s.run(j, a, b, col, km * col.a * op);
    Pixel* line = s.row(j);
    auto pixel = [&](int i) {
      const float d = dist(i, qy);
      const float outer = 0.5f - d, inner = d + 0.5f + lw;
      const float k = clamp01(outer < inner ? outer : inner);
      if (k > 0.0f) {
        s.need(j, i, i + 1);
        blend_pixel(line[i], col.r, col.g, col.b, k * col.a * op);
      }
      return outer > 0.0f;
    };
    auto inside = [&](int i) { return !(dist(i, qy) + 0.5f + lw > 0.0f); };
    // Left: columns [lo, a) with d falling towards a; the band starts at the last one still inside.
    {
      int l = R.x0, h2 = a;  // first column of [l, a) where the inner side no longer holds (from a leftwards)
      while (l < h2) {
        const int m = l + (h2 - l) / 2;
        if (inside(m)) h2 = m; else l = m + 1;
      }
      for (int i = l - 1; i >= R.x0 && pixel(i); --i) {
      }
    }
    {
      int l = b, h2 = R.x1;  // first column of [b, hi) outside the inner side
      while (l < h2) {
        const int m = l + (h2 - l) / 2;
        if (inside(m)) l = m + 1; else h2 = m;
      }
      for (int i = l; i < R.x1 && pixel(i); ++i) {
      }
    }
  }
}

void draw_shadow(Canvas& c, float x, float y, float w, float h, float radius, float blur, Rgba colour) {
  const float m = std::max(1.4f * blur, 2.0f);
  const PixelRegion R = pixel_region(c, x - m, y - m, x + w + m, y + h + m);
  if (R.empty()) return;
  const float r = round_rect_radius(w, h, radius);
  const float sigma = std::max(0.35f * blur, 0.5f);
  Surface s(c);
  Pixel* base = s.row(0);
  const size_t stride = c.width;
  const float op = c.opacity;
  const Paint paint = Paint::solid(colour);
  auto falloff = [=](float d) {
    const float z = (d > 0.0f ? d : 0.0f) / sigma;
    return std::exp(-0.5f * (z * z));
  };
  auto cov = [=](float px, float py) { return falloff(round_rect_distance(px, py, x, y, w, h, r)); };

  int sx0, sx1;
  stripe_columns(x, w, r, R.x0, R.x1, sx0, sx1);
  if (sx0 >= sx1) {
    s.need(R);
    shade(base, stride, R.x0, R.y0, R.x1, R.y1, paint, op, cov);
    return;
  }
  for (int j = R.y0; j < R.y1; ++j) {
    s.need(j, R.x0, sx0);
    s.need(j, sx1, R.x1);
    shade(base, stride, R.x0, j, sx0, j + 1, paint, op, cov);
    shade(base, stride, sx1, j, R.x1, j + 1, paint, op, cov);
    const float py = static_cast<float>(j) + 0.5f;
    const float k = clamp01(falloff(round_rect_qy(py, y, h, r) - r));
    if (k <= 0.0f) continue;
    s.run(j, sx0, sx1, colour, k * colour.a * op);
  }
}

void fill_circle(Canvas& c, float cx, float cy, float r, const Paint& paint) {
  const PixelRegion R = pixel_region(c, cx - r - 1.0f, cy - r - 1.0f, cx + r + 1.0f, cy + r + 1.0f);
  if (R.empty()) return;
  Surface s(c);
  const float op = c.opacity;
  const float rh = r + 0.5f;
  auto cov = [=](float px, float py) {
    const float dx = px - cx, dy = py - cy;
    return rh - std::sqrt(dx * dx + dy * dy);
  };
  if (paint.kind == Paint::kLinear) {
    s.need(R);
    shade(s.row(0), c.width, R.x0, R.y0, R.x1, R.y1, paint, op, cov);
    return;
  }
  // Each row: the fully covered middle as one run, then pixel by pixel outwards on each side until
  // the coverage reaches 0 (it only falls away from the column nearest the centre).
  const Rgba col = paint.colour;
  const float K = 1.0f * col.a * op;
  const float ri = r - 0.5f;
  const int peak = nearest_column(cx, R.x0, R.x1);
  constexpr int kAhead = 2;
  for (int j = R.y0; j < std::min(R.y0 + kAhead, R.y1); ++j) s.prefetch(j, R.x0, R.x1);
  for (int j = R.y0; j < R.y1; ++j) {
    if (j + kAhead < R.y1) s.prefetch(j + kAhead, R.x0, R.x1);
    const float py = static_cast<float>(j) + 0.5f;
    const float dy = py - cy;
    auto k_at = [&](int i) { return clamp01(cov(static_cast<float>(i) + 0.5f, py)); };
    int a = peak, b = peak;
    const float t = ri * ri - dy * dy;
    if (ri > 0.0f && t > 0.0f) {
      const float hw = std::sqrt(t);
      const float fa = std::ceil(cx - hw), fb = std::floor(cx + hw);
      int ia = !(fa > static_cast<float>(R.x0)) ? R.x0 : (fa >= static_cast<float>(R.x1) ? R.x1 : static_cast<int>(fa));
      int ib = !(fb > static_cast<float>(R.x0)) ? R.x0 : (fb >= static_cast<float>(R.x1) ? R.x1 : static_cast<int>(fb));
      auto full = [&](int i) { return cov(static_cast<float>(i) + 0.5f, py) >= 1.0f; };
      while (ia < ib && !full(ia)) ++ia;
      while (ib > ia && !full(ib - 1)) --ib;
      if (ia < ib) a = ia, b = ib;
    }
    if (a < b) {
      s.run(j, a, b, col, K);
    } else {
      // No full pixel: the peak column starts the walk to the right.
      const float k = k_at(peak);
      if (k <= 0.0f) continue;  // nothing of this row is covered
      a = peak;
      b = peak;
    }
    Pixel* line = s.row(j);
    for (int i = a - 1; i >= R.x0; --i) {
      const float k = k_at(i);
      if (k <= 0.0f) break;
      s.need(j, i, i + 1);
      blend_pixel(line[i], col.r, col.g, col.b, k * col.a * op);
    }
    for (int i = b; i < R.x1; ++i) {
      const float k = k_at(i);
      if (k <= 0.0f) break;
      s.need(j, i, i + 1);
      blend_pixel(line[i], col.r, col.g, col.b, k * col.a * op);
    }
  }
}

namespace {

// The ring's radial term clamp01(hh − |√(dx² + dy²) − rc|) of columns [a, b) of a row dy from the
// centre, into out: four at a time with the very operations of the one-pixel form (clamp01 as max
// with 0, then min with 1, which keep its results for NaN and −0 too).
void radial_terms(int a, int b, float cx, float dy, float rc, float hh, float* out) {
  const float dy2 = dy * dy;
  int i = a;
#if defined(__SSE2__)
  const __m128 cxv = _mm_set1_ps(cx), dyv = _mm_set1_ps(dy2), rcv = _mm_set1_ps(rc), hhv = _mm_set1_ps(hh);
  const __m128 half = _mm_set1_ps(0.5f), sign = _mm_set1_ps(-0.0f), zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  for (; i + 4 <= b; i += 4) {
    const __m128 px = _mm_add_ps(_mm_cvtepi32_ps(_mm_setr_epi32(i, i + 1, i + 2, i + 3)), half);
    const __m128 dx = _mm_sub_ps(px, cxv);
    const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), dyv));
    const __m128 k = _mm_sub_ps(hhv, _mm_andnot_ps(sign, _mm_sub_ps(d, rcv)));
    _mm_storeu_ps(out + (i - a), _mm_min_ps(_mm_max_ps(k, zero), one));
  }
#endif
  for (; i < b; ++i) {
    const float dx = (static_cast<float>(i) + 0.5f) - cx;
    out[i - a] = clamp01(hh - std::fabs(std::sqrt(dx * dx + dy2) - rc));
  }
}

}  // namespace

void draw_ring(Canvas& c, float cx, float cy, float radius, float thickness, float fraction,
               const Paint& paint) {
  if (!(fraction > 0.0f)) return;
  const float f = fraction < 1.0f ? fraction : 1.0f;
  const PixelRegion R =
      pixel_region(c, cx - radius - 1.0f, cy - radius - 1.0f, cx + radius + 1.0f, cy + radius + 1.0f);
  if (R.empty()) return;
  Surface s(c);
  const float half = thickness * 0.5f;
  const float rc = radius - half;
  const float hh = half + 0.5f;
  const float limit = kTwoPi * f;
  const float ex = cx + std::sin(limit) * rc, ey = cy - std::cos(limit) * rc;
  const float sx = cx, sy = cy - rc;
  const bool partial = f < 1.0f;
  // A cap only counts where it exceeds J ≥ 0, that is within hh of its centre: beyond a squared
  // distance safely above hh² its square root is not needed.
  const float cap_reach = hh * hh * 1.0001f + 1.0e-6f;
  const ArcTest angle(limit);
  // The coverage is the band's radial term J, then, on a partial ring where J is not 0, the arc's
  // end and its round caps (`ends`).
  // `beyond` is the angle test's answer; a cap known to lie out of reach counts as -1, as its
  // test would give.
  auto ends_given = [=](float J, float px, float py, bool beyond, bool start_near, bool end_near) {
    if (beyond) J = 0.0f;
    if (J < 1.0f) {
      float start_cap = -1.0f, end_cap = -1.0f;
      if (start_near) {
        const float ax = px - sx, ay = py - sy;
        const float as = ax * ax + ay * ay;
        start_cap = as > cap_reach ? -1.0f : hh - std::sqrt(as);
      }
      if (end_near) {
        const float bx = px - ex, by = py - ey;
        const float bs = bx * bx + by * by;
        end_cap = bs > cap_reach ? -1.0f : hh - std::sqrt(bs);
      }
      J = std::max(J, std::max(start_cap, end_cap));
    }
    return J;
  };
  auto ends = [=](float J, float px, float py) {
    const float dx = px - cx, dy = py - cy;
    return ends_given(J, px, py, angle.beyond(dx, -dy), true, true);
  };
  auto cov = [=](float px, float py) {
    const float dx = px - cx, dy = py - cy;
    const float J = clamp01(hh - std::fabs(std::sqrt(dx * dx + dy * dy) - rc));
    return partial && J != 0.0f ? ends(J, px, py) : J;
  };
  Pixel* base = s.row(0);
  if (!spans_safe({cx, cy, radius, thickness})) {
    s.need(R);
    shade(base, c.width, R.x0, R.y0, R.x1, R.y1, paint, c.opacity, cov);
    return;
  }
  // Ring and caps cover only pixels whose distance from the centre lies within hh of |rc| (a cap's
  // centre lies |rc| from it): each row visits that band, two spans across the hole.
  const double arc = std::fabs(static_cast<double>(rc));
  const double ro = arc + hh + 1.0, ri = arc - hh - 1.0;
  const bool per_row = paint.kind != Paint::kLinear || paint.x0 == paint.x1;
  const float op = c.opacity;
  thread_local std::vector<float> radial;
  auto shade_span = [&](int j, int a, int b) {
    if (!per_row) {
      s.need(j, a, b);
      shade(base, c.width, a, j, b, j + 1, paint, op, cov);
      return;
    }
    // As shade does it, with the radial term of the whole span worked out first, four pixels at a
    // time, and only the pixels from the first to the last where it is not 0 written out.
    const float py = static_cast<float>(j) + 0.5f;
    radial.resize(static_cast<size_t>(b - a));
    float* J = radial.data();
    radial_terms(a, b, cx, py - cy, rc, hh, J);
    int first = a, last = b;
    while (first < last && J[first - a] == 0.0f) ++first;
    while (last > first && J[last - 1 - a] == 0.0f) --last;
    if (first == last) return;
    if (partial) {
      // The arc's end and caps over the span: the angle test once for the span where it is
      // settled, and each cap only where a pixel centre may lie within its reach.
      const float pa = static_cast<float>(first) + 0.5f, pb = static_cast<float>(last - 1) + 0.5f;
      bool beyond = false;
      const bool known = angle.settled(pa - cx, pb - cx, -(py - cy), beyond);
      auto near = [&](float px0, float py0) {
        const double nx = std::clamp(static_cast<double>(px0), static_cast<double>(pa), static_cast<double>(pb));
        const double ddx = nx - px0, ddy = static_cast<double>(py) - py0;
        return ddx * ddx + ddy * ddy <= static_cast<double>(cap_reach) * 1.01 + 1.0e-3;
      };
      const bool start_near = near(sx, sy), end_near = near(ex, ey);
      if (known && beyond && !start_near && !end_near) return;  // nothing of the span is covered
      for (int i = first; i < last; ++i) {
        const float Ji = J[i - a];
        if (Ji == 0.0f) continue;
        const float px = static_cast<float>(i) + 0.5f;
        J[i - a] = known ? ends_given(Ji, px, py, beyond, start_near, end_near) : ends(Ji, px, py);
      }
      // Only what is covered is written out.
      while (first < last && !(J[first - a] > 0.0f)) ++first;
      while (last > first && !(J[last - 1 - a] > 0.0f)) --last;
      if (first == last) return;
    }
    s.need(j, first, last);
    const Rgba col = paint_at(paint, static_cast<float>(a) + 0.5f, py);
    Pixel* row = s.row(j);
    for (int i = first; i < last; ++i) {
      const float k = clamp01(J[i - a]);
      if (k <= 0.0f) continue;
      blend_pixel(row[i], col.r, col.g, col.b, k * col.a * op);
    }
  };
  // Up to two spans of row j; one when the widened spans meet, so each pixel is drawn once.
  auto spans_of = [&](int j, int (&sp)[4]) {
    const double dy = std::fabs(static_cast<double>(j) + 0.5 - cy);
    if (!(dy < ro)) return 0;
    const double wo = std::sqrt(ro * ro - dy * dy);
    const double wi = ri > dy ? std::sqrt(ri * ri - dy * dy) : 0.0;
    const bool left = centre_span(cx - wo, cx - wi, R, sp[0], sp[1]);
    const bool right = centre_span(cx + wi, cx + wo, R, sp[2], sp[3]);
    if (left && right && sp[2] <= sp[1]) {
      sp[1] = std::max(sp[1], sp[3]);
      return 1;
    }
    if (!left) {
      sp[0] = sp[2], sp[1] = sp[3];
      return right ? 1 : 0;
    }
    return right ? 2 : 1;
  };
  for (int j = R.y0; j < R.y1; ++j) {
    int sp[4] = {};
    // Rows lie far apart in a large canvas: the spans two rows on are asked for ahead.
    if (j + 2 < R.y1)
      for (int k = 0, n = spans_of(j + 2, sp); k < n; ++k) s.prefetch(j + 2, sp[2 * k], sp[2 * k + 1]);
    for (int k = 0, n = spans_of(j, sp); k < n; ++k) shade_span(j, sp[2 * k], sp[2 * k + 1]);
  }
}

void draw_line(Canvas& c, float x0, float y0, float x1, float y1, float width, const Paint& paint) {
  const float e = width * 0.5f + 1.0f;
  const PixelRegion R =
      pixel_region(c, std::min(x0, x1) - e, std::min(y0, y1) - e, std::max(x0, x1) + e, std::max(y0, y1) + e);
  if (R.empty()) return;
  Surface s(c);
  const float dx = x1 - x0, dy = y1 - y0;
  float len2 = dx * dx + dy * dy;
  if (!(len2 >= 0.000001f)) len2 = 0.000001f;
  const float hw = width * 0.5f + 0.5f;
  auto cov = [=](float px, float py) {
    const float t = clamp01(((px - x0) * dx + (py - y0) * dy) / len2);
    const float qx = px - (x0 + t * dx), qy = py - (y0 + t * dy);
    return hw - std::sqrt(qx * qx + qy * qy);
  };
  Pixel* base = s.row(0);
  if (!spans_safe({x0, y0, x1, y1, width})) {
    s.need(R);
    shade(base, c.width, R.x0, R.y0, R.x1, R.y1, paint, c.opacity, cov);
    return;
  }
  // A pixel is covered only within hw of the segment: each row visits the band around the line
  // (and the round ends), not the whole box of a slanted line.
  const double H = static_cast<double>(hw) + 1.0;
  const double ddx = static_cast<double>(x1) - x0, ddy = static_cast<double>(y1) - y0;
  const double len = std::sqrt(ddx * ddx + ddy * ddy);
  auto span_of = [&](int j, int& a, int& b) {
    const double py = static_cast<double>(j) + 0.5;
    double lo = INFINITY, hi = -INFINITY;
    for (const auto& [px, pyy] : {std::pair<double, double>{x0, y0}, std::pair<double, double>{x1, y1}}) {
      const double v = py - pyy;
      if (std::fabs(v) > H) continue;
      const double w = std::sqrt(H * H - v * v);
      lo = std::min(lo, px - w);
      hi = std::max(hi, px + w);
    }
    if (std::fabs(ddy) > 1.0e-9) {
      const double xl = x0 + (py - y0) * ddx / ddy, wx = H * len / std::fabs(ddy);
      lo = std::min(lo, xl - wx);
      hi = std::max(hi, xl + wx);
    } else if (std::fabs(py - y0) <= H) {
      lo = std::min<double>(lo, std::min(x0, x1) - H);
      hi = std::max<double>(hi, std::max(x0, x1) + H);
    }
    return centre_span(lo, hi, R, a, b);
  };
  for (int j = R.y0; j < R.y1; ++j) {
    int a, b;
    // Rows lie far apart in a large canvas: the span two rows on is asked for ahead.
    if (j + 2 < R.y1 && span_of(j + 2, a, b)) s.prefetch(j + 2, a, b);
    if (!span_of(j, a, b)) continue;
    s.need(j, a, b);
    shade(base, c.width, a, j, b, j + 1, paint, c.opacity, cov);
  }
}

namespace {

// A shape within size + 1 of (cx, cy): walked row by row when its coverage falls with |px − cx|
// along a row (`falls`) and its paint has one colour per row, else evaluated pixel by pixel.
template <class Cov>
void fill_centred(Canvas& c, float cx, float cy, float size, const Paint& paint, bool falls, const Cov& cov) {
  const PixelRegion R = pixel_region(c, cx - size - 1.0f, cy - size - 1.0f, cx + size + 1.0f, cy + size + 1.0f);
  if (R.empty()) return;
  Surface s(c);
  if ((paint.kind == Paint::kLinear && paint.x0 != paint.x1) || !falls) {
    s.need(R);
    shade(s.row(0), c.width, R.x0, R.y0, R.x1, R.y1, paint, c.opacity, cov);
    return;
  }
  const int peak = peak_column(cx, R.x0, R.x1);
  for (int j = R.y0; j < R.y1; ++j) {
    const float py = static_cast<float>(j) + 0.5f;
    const Rgba col = paint_at(paint, static_cast<float>(R.x0) + 0.5f, py);
    walk_row(s, j, R.x0, R.x1, peak, [&](int i) { return clamp01(cov(static_cast<float>(i) + 0.5f, py)); }, col,
             c.opacity);
  }
}

}  // namespace

void fill_diamond(Canvas& c, float cx, float cy, float size, const Paint& paint) {
  fill_centred(c, cx, cy, size, paint, true, [=](float px, float py) {
    return (size - std::fabs(px - cx) - std::fabs(py - cy)) * 0.70710677f + 0.5f;
  });
}

void fill_sparkle(Canvas& c, float cx, float cy, float size, const Paint& paint) {
  // Along a row the coverage falls with |px − cx| only when size > 0 (callers skip sizes below 0.5).
  fill_centred(c, cx, cy, size, paint, size > 0.0f, [=](float px, float py) {
    const float ax = std::fabs(px - cx), ay = std::fabs(py - cy);
    return size + 0.5f - ax - ay - 3.0f * ax * ay / size;
  });
}

void fill_polygon(Canvas& c, std::span<const Point> points, float bx0, float by0, float bx1, float by1,
                  const Paint& paint) {
  if (points.empty()) return;
  const PixelRegion R = pixel_region(c, bx0, by0, bx1, by1);
  if (R.empty()) return;
  Surface surface(c);
  Pixel* base = surface.row(0);
  const size_t stride = c.width;
  const float op = c.opacity;
  static constexpr float kOff[4] = {0.125f, 0.375f, 0.625f, 0.875f};
  // Crossings of each of the row's four sample lines, kept per thread so drawing allocates only
  // while the buffers first grow.
  thread_local std::vector<float> crossing_store[4];
  std::vector<float>* crossings = crossing_store;  // looked up once, not in every loop
  const size_t n = points.size();
  for (int j = R.y0; j < R.y1; ++j) {
    bool any = false;
    size_t real[4];  // crossings of each sample line
    for (int s = 0; s < 4; ++s) {
      std::vector<float>& xs = crossings[s];
      xs.clear();
      const float sy = static_cast<float>(j) + kOff[s];
      for (size_t e = 0; e < n; ++e) {
        const Point& a = points[e == 0 ? n - 1 : e - 1];
        const Point& b = points[e];
        const float lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
        if (!(lo <= sy && sy < hi)) continue;
        const float ex = a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y);
        if (ex == ex) xs.push_back(ex);
      }
      // A row crosses a few edges: sorted by insertion, without a call.
      if (xs.size() > 16) {
        std::sort(xs.begin(), xs.end());
      } else {
        for (size_t q = 1; q < xs.size(); ++q) {
          const float v = xs[q];
          size_t r = q;
          for (; r > 0 && xs[r - 1] > v; --r) xs[r] = xs[r - 1];
          xs[r] = v;
        }
      }
      any = any || !xs.empty();
      real[s] = xs.size();
      // Two past the end, so the pixel count below may read a sub-row's next two crossings.
      xs.push_back(INFINITY);
      xs.push_back(INFINITY);
    }
    if (!any) continue;
    // Walk the row in runs: where no sub-row has a crossing among a pixel's samples, all 16 agree
    // with the sub-rows' parity, so the count holds until the next crossing reaches a sample, and
    // the run takes one strength. Pixels with a crossing among their samples are counted sample
    // by sample, with the very comparisons of the plain count.
    size_t cur[4] = {0, 0, 0, 0};
    const float py = static_cast<float>(j) + 0.5f;
    Pixel* row = base + static_cast<size_t>(j) * stride;
    const bool row_colour = paint.kind != Paint::kLinear || paint.x0 == paint.x1;
    const Rgba rc = paint_at(paint, static_cast<float>(R.x0) + 0.5f, py);
    for (int i = R.x0; i < R.x1;) {
      const float first = static_cast<float>(i) + kOff[0], last = static_cast<float>(i) + kOff[3];
      bool uniform = true;
      float next = INFINITY;  // the nearest crossing beyond the pixel's first sample
      int count = 0;
      for (int s = 0; s < 4; ++s) {
        // Past the crossings up to the first sample: a step passes one or two as a rule, taken
        // without a branch; the infinite ends stop it at the sub-row's end and stand for "none"
        // (beyond every sample, the nearest of nothing).
        const float* xs = crossings[s].data();
        size_t p = cur[s];
        p += xs[p] <= first;
        p += xs[p] <= first;
        while (xs[p] <= first) ++p;
        cur[s] = p;
        uniform = uniform && xs[p] > last;
        next = std::min(next, xs[p]);
        count += 4 * static_cast<int>((real[s] - p) & 1u);
      }
      if (!uniform) {
        count = 0;
        // Each sub-row's first crossing lies beyond the first sample. When none has a second one
        // by the last sample, a sample is passed by at most that first crossing, and the count
        // is the same parities taken without a loop (whose exits the processor cannot foresee).
        bool second = false;
        for (int s = 0; s < 4; ++s) second |= crossings[s][cur[s] + 1] <= last;
        if (!second) {
          const float s1 = static_cast<float>(i) + kOff[1], s2 = static_cast<float>(i) + kOff[2];
          for (int s = 0; s < 4; ++s) {
            const float x = crossings[s][cur[s]];
            const int base = static_cast<int>((real[s] - cur[s]) & 1u);
            count += base + (base ^ static_cast<int>(x <= s1)) + (base ^ static_cast<int>(x <= s2)) +
                     (base ^ static_cast<int>(x <= last));
          }
        } else {
          for (int s = 0; s < 4; ++s) {
            const std::vector<float>& xs = crossings[s];
            const size_t m = real[s];
            size_t p = cur[s];
            for (int t = 0; t < 4; ++t) {
              const float sx = static_cast<float>(i) + kOff[t];
              while (p < m && xs[p] <= sx) ++p;
              count += static_cast<int>((m - p) & 1u);
            }
          }
        }
        if (count != 0) {
          const float k = static_cast<float>(count) / 16.0f;
          const Rgba col = row_colour ? rc : paint_at(paint, static_cast<float>(i) + 0.5f, py);
          surface.need(j, i, i + 1);
          blend_pixel(row[i], col.r, col.g, col.b, k * col.a * op);
        }
        // Edges move little from row to row: the same column two rows down is wanted soon.
        if (j + 2 < R.y1) surface.prefetch(j + 2, i, i + 1);
        ++i;
        continue;
      }
      // The run ends at the first pixel whose last sample reaches `next`.
      int e = R.x1;
      if (next < static_cast<float>(R.x1)) {
        e = std::max(i + 1, static_cast<int>(std::ceil(next - kOff[3])));
        while (e > i + 1 && static_cast<float>(e - 1) + kOff[3] >= next) --e;
        while (e < R.x1 && static_cast<float>(e) + kOff[3] < next) ++e;
      }
      if (count != 0) {
        const float k = static_cast<float>(count) / 16.0f;
        if (row_colour) {
          surface.run(j, i, e, rc, k * rc.a * op);
        } else {
          surface.need(j, i, e);
          for (int x = i; x < e; ++x) {
            const Rgba col = paint_at(paint, static_cast<float>(x) + 0.5f, py);
            blend_pixel(row[x], col.r, col.g, col.b, k * col.a * op);
          }
        }
      }
      i = e;
    }
  }
}

void clip_round_rect(Canvas& c, float x, float y, float w, float h, float radius) {
  if (c.width == 0 || c.height == 0 || c.pixels.size() != c.pixel_count()) return;
  const float r = round_rect_radius(w, h, radius);
  Surface s(c);
  const int W = static_cast<int>(c.width), H = static_cast<int>(c.height);
  // Row by row as the fill walks it: the middle run keeps the row's value (nothing to do at 1),
  // the edge pixels each their own, and beyond them the coverage is 0 to the canvas's sides.
  const RoundRectRows rows(x, y, w, h, r, 0, W);
  for (int j = 0; j < H; ++j) {
    const float py = static_cast<float>(j) + 0.5f;
    const float qy = rows.qy(py);
    const float krow = rows.row_value(qy);
    if (!(krow > 0.0f)) {
      s.scale(j, 0, W, krow);
      continue;
    }
    int a, b;
    rows.run(qy, krow, a, b);
    if (krow < 1.0f) s.scale(j, a, b, krow);
    Pixel* line = s.row(j);
    auto edge = [&](int i) {
      const float k = rows.k(i, qy);
      if (k < 1.0f) {
        s.need(j, i, i + 1);
        Pixel& p = line[i];
        p.r *= k;
        p.g *= k;
        p.b *= k;
        p.a *= k;
      }
      return k;
    };
    int i = a - 1;
    while (i >= 0 && edge(i) > 0.0f) --i;
    s.scale(j, 0, i, 0.0f);  // column i itself was scaled by its 0 already
    i = b;
    while (i < W && edge(i) > 0.0f) ++i;
    if (i < W) s.scale(j, i + 1, W, 0.0f);
  }
}

}  // namespace ach
