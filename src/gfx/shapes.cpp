// Anti-aliased shapes. Each shape has one coverage formula evaluated per pixel; the fast paths
// (runs over the flat parts of rectangles, shadows and discs) only take over where they give the
// very same float results, so a split picture equals the plain per-pixel one bit for bit.
#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/canvas.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ach {

namespace {

constexpr int kStreamRun = 512;

inline float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Blends one colour at one strength over a run of pixels; K == 1 stores the colour directly.
void blend_run(Pixel* p, int n, Rgba col, float K) {
  if (!(K > 0.0f) || n <= 0) return;
  if (K == 1.0f) {
    const Pixel s{col.r, col.g, col.b, 1.0f};
#if defined(__SSE2__)
    const __m128 v = _mm_setr_ps(s.r, s.g, s.b, s.a);
    float* f = &p->r;
    int i = 0;
    if (n >= kStreamRun) {
      // Long opaque runs bypass the cache like memset does: no line is read just to be overwritten.
      while (i < n && (reinterpret_cast<uintptr_t>(f + 4 * i) & 63u) != 0) _mm_storeu_ps(f + 4 * i++, v);
      for (; i + 4 <= n; i += 4) {
        _mm_stream_ps(f + 4 * i, v);
        _mm_stream_ps(f + 4 * i + 4, v);
        _mm_stream_ps(f + 4 * i + 8, v);
        _mm_stream_ps(f + 4 * i + 12, v);
      }
      _mm_sfence();
    }
    for (; i + 4 <= n; i += 4) {
      _mm_storeu_ps(f + 4 * i, v);
      _mm_storeu_ps(f + 4 * i + 4, v);
      _mm_storeu_ps(f + 4 * i + 8, v);
      _mm_storeu_ps(f + 4 * i + 12, v);
    }
    for (; i < n; ++i) _mm_storeu_ps(f + 4 * i, v);
#else
    for (int i = 0; i < n; ++i) p[i] = s;
#endif
    return;
  }
  const float inv = 1.0f - K;
  const Pixel s{col.r * K, col.g * K, col.b * K, K};
#if defined(__SSE2__)
  const __m128 sv = _mm_setr_ps(s.r, s.g, s.b, s.a);
  const __m128 iv = _mm_set1_ps(inv);
  float* f = &p->r;
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128 a = _mm_loadu_ps(f + 4 * i);
    const __m128 b = _mm_loadu_ps(f + 4 * i + 4);
    _mm_storeu_ps(f + 4 * i, _mm_add_ps(sv, _mm_mul_ps(iv, a)));
    _mm_storeu_ps(f + 4 * i + 4, _mm_add_ps(sv, _mm_mul_ps(iv, b)));
  }
  for (; i < n; ++i) _mm_storeu_ps(f + 4 * i, _mm_add_ps(sv, _mm_mul_ps(iv, _mm_loadu_ps(f + 4 * i))));
#else
  for (int i = 0; i < n; ++i) {
    p[i].r = s.r + inv * p[i].r;
    p[i].g = s.g + inv * p[i].g;
    p[i].b = s.b + inv * p[i].b;
    p[i].a = s.a + inv * p[i].a;
  }
#endif
}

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

#if defined(__SSE2__)
// The same evaluation four columns at a time, for paints with one colour per row. CovV gives the
// unclamped coverage of four pixel centres with the very operations of the scalar form (IEEE
// add, multiply, sqrt and ordered min/max are lane-exact), so the pixels are identical.
template <class Cov, class CovV>
void shade_fast(Pixel* base, size_t stride, int x0, int y0, int x1, int y1, const Paint& paint, float op,
                const Cov& cov, const CovV& covv) {
  if (x0 >= x1 || y0 >= y1) return;
  if (paint.kind == Paint::kLinear && paint.x0 != paint.x1) {
    shade(base, stride, x0, y0, x1, y1, paint, op, cov);
    return;
  }
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
  const __m128 lanes = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
  for (int j = y0; j < y1; ++j) {
    const float py = static_cast<float>(j) + 0.5f;
    Pixel* row = base + static_cast<size_t>(j) * stride;
    const Rgba col = paint_at(paint, static_cast<float>(x0) + 0.5f, py);
    const __m128 colv = _mm_setr_ps(col.r, col.g, col.b, 1.0f);
    const __m128 av = _mm_set1_ps(col.a), opv = _mm_set1_ps(op);
    for (int i = x0; i < x1; i += 4) {
      const __m128 px = _mm_add_ps(_mm_add_ps(_mm_set1_ps(static_cast<float>(i)), lanes), half);
      const __m128 k = _mm_min_ps(_mm_max_ps(covv(px, py), zero), one);
      if (_mm_movemask_ps(_mm_cmpgt_ps(k, zero)) == 0) continue;
      alignas(16) float K[4];
      _mm_store_ps(K, _mm_mul_ps(_mm_mul_ps(k, av), opv));
      alignas(16) float kk[4];
      _mm_store_ps(kk, k);
      const int n = x1 - i < 4 ? x1 - i : 4;
      for (int l = 0; l < n; ++l) {
        if (!(kk[l] > 0.0f) || !(K[l] > 0.0f)) continue;
        float* f = &row[i + l].r;
        const __m128 kv = _mm_set1_ps(K[l]);
        const __m128 inv = _mm_set1_ps(1.0f - K[l]);
        _mm_storeu_ps(f, _mm_add_ps(_mm_mul_ps(colv, kv), _mm_mul_ps(inv, _mm_loadu_ps(f))));
      }
    }
  }
}
inline __m128 abs_ps(__m128 v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }
#endif

// The rounded rectangle's horizontal term at column i, exactly as round_rect_distance computes it.
inline float round_rect_qx(int i, float x, float w, float r) {
  return std::fabs((static_cast<float>(i) + 0.5f) - (x + w * 0.5f)) - (w * 0.5f - r);
}
inline float round_rect_qy(float py, float y, float h, float r) {
  return std::fabs(py - (y + h * 0.5f)) - (h * 0.5f - r);
}

// Columns [sx0, sx1) between the corners, where the distance depends on the row alone. `full` asks
// in addition that a pixel deeper inside horizontally than vertically is fully covered (the fill and
// clip coverage 0.5 − d), so the row value is exact there too. Checked at both ends in float: the
// horizontal term only grows towards the ends, so the checked interval holds throughout.
void stripe_columns(float x, float w, float r, int lo, int hi, bool full, int& sx0, int& sx1) {
  const float a = std::ceil(x + r), b = std::floor(x + w - r);
  sx0 = !(a > static_cast<float>(lo)) ? lo : (a >= static_cast<float>(hi) ? hi : static_cast<int>(a));
  sx1 = !(b > static_cast<float>(lo)) ? lo : (b >= static_cast<float>(hi) ? hi : static_cast<int>(b));
  auto ok = [&](int i) {
    const float qx = round_rect_qx(i, x, w, r);
    return qx <= 0.0f && (!full || 0.5f - (qx - r) >= 1.0f);
  };
  while (sx0 < sx1 && !ok(sx0)) ++sx0;
  while (sx1 > sx0 && !ok(sx1 - 1)) --sx1;
  if (sx0 >= sx1) sx0 = sx1 = lo;
}

}  // namespace

void fill_round_rect(Canvas& c, float x, float y, float w, float h, float radius, const Paint& paint) {
  const PixelRegion R = pixel_region(c, x - 1.0f, y - 1.0f, x + w + 1.0f, y + h + 1.0f);
  if (R.empty()) return;
  const float r = round_rect_radius(w, h, radius);
  Pixel* base = c.write();
  const size_t stride = c.width;
  const float op = c.opacity;
  auto cov = [=](float px, float py) { return 0.5f - round_rect_distance(px, py, x, y, w, h, r); };

  int sx0 = R.x0, sx1 = R.x0;
  if (paint.kind != Paint::kLinear || paint.x0 == paint.x1) stripe_columns(x, w, r, R.x0, R.x1, true, sx0, sx1);
  if (sx0 >= sx1) {
    shade(base, stride, R.x0, R.y0, R.x1, R.y1, paint, op, cov);
    return;
  }
#if defined(__SSE2__)
  const float cxm = x + w * 0.5f, hwr = w * 0.5f - r, cym = y + h * 0.5f, hhr = h * 0.5f - r;
  auto covv = [=](__m128 px, float py) {
    const __m128 qx = _mm_sub_ps(abs_ps(_mm_sub_ps(px, _mm_set1_ps(cxm))), _mm_set1_ps(hwr));
    const float qys = std::fabs(py - cym) - hhr;
    const __m128 qy = _mm_set1_ps(qys);
    const __m128 flat = _mm_or_ps(_mm_cmple_ps(qx, _mm_setzero_ps()), _mm_cmple_ps(qy, _mm_setzero_ps()));
    const __m128 mx = _mm_max_ps(qx, qy);
    const __m128 rt = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(qx, qx), _mm_mul_ps(qy, qy)));
    const __m128 D = _mm_or_ps(_mm_and_ps(flat, mx), _mm_andnot_ps(flat, rt));
    return _mm_sub_ps(_mm_set1_ps(0.5f), _mm_sub_ps(D, _mm_set1_ps(r)));
  };
#define ACH_SIDES(j)                                                   \
  shade_fast(base, stride, R.x0, j, sx0, j + 1, paint, op, cov, covv); \
  shade_fast(base, stride, sx1, j, R.x1, j + 1, paint, op, cov, covv)
#else
#define ACH_SIDES(j)                                        \
  shade(base, stride, R.x0, j, sx0, j + 1, paint, op, cov); \
  shade(base, stride, sx1, j, R.x1, j + 1, paint, op, cov)
#endif
  // Row by row, sides and stripe together, so memory is walked in order.
  const float spx = static_cast<float>(sx0) + 0.5f;
  for (int j = R.y0; j < R.y1; ++j) {
#if defined(__SSE2__)
    // Each row starts a new stream far from the last; ask for the start of the next row early so
    // the hardware prefetcher is not left to ramp up on every row.
    if (j + 1 < R.y1) {
      const char* next = reinterpret_cast<const char*>(base + static_cast<size_t>(j + 1) * stride + R.x0);
      for (int l = 0; l < 8; ++l) _mm_prefetch(next + 64 * l, _MM_HINT_T0);
    }
#endif
    ACH_SIDES(j);
    const float py = static_cast<float>(j) + 0.5f;
    const float k = clamp01(0.5f - (round_rect_qy(py, y, h, r) - r));
    if (k <= 0.0f) continue;
    const Rgba col = paint_at(paint, spx, py);
    blend_run(base + static_cast<size_t>(j) * stride + sx0, sx1 - sx0, col, k * col.a * op);
  }
#undef ACH_SIDES
}

void stroke_round_rect(Canvas& c, float x, float y, float w, float h, float radius, float line_width,
                       const Paint& paint) {
  const PixelRegion R = pixel_region(c, x - 1.0f, y - 1.0f, x + w + 1.0f, y + h + 1.0f);
  if (R.empty()) return;
  const float r = round_rect_radius(w, h, radius);
  Pixel* base = c.write();
  const size_t stride = c.width;
  const float op = c.opacity;
  const float lw = line_width;
  auto cov = [=](float px, float py) {
    const float d = round_rect_distance(px, py, x, y, w, h, r);
    const float outer = 0.5f - d, inner = d + 0.5f + lw;
    return outer < inner ? outer : inner;
  };
  const float m = std::ceil(std::max(radius, lw) + 1.0f);
  if (!(2.0f * m < std::min(w, h))) {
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
    if (!b.empty()) shade(base, stride, b.x0, b.y0, b.x1, b.y1, paint, op, cov);
  }
}

void draw_shadow(Canvas& c, float x, float y, float w, float h, float radius, float blur, Rgba colour) {
  const float m = std::max(1.4f * blur, 2.0f);
  const PixelRegion R = pixel_region(c, x - m, y - m, x + w + m, y + h + m);
  if (R.empty()) return;
  const float r = round_rect_radius(w, h, radius);
  const float sigma = std::max(0.35f * blur, 0.5f);
  Pixel* base = c.write();
  const size_t stride = c.width;
  const float op = c.opacity;
  const Paint paint = Paint::solid(colour);
  auto falloff = [=](float d) {
    const float z = (d > 0.0f ? d : 0.0f) / sigma;
    return std::exp(-0.5f * (z * z));
  };
  auto cov = [=](float px, float py) { return falloff(round_rect_distance(px, py, x, y, w, h, r)); };

  int sx0, sx1;
  stripe_columns(x, w, r, R.x0, R.x1, false, sx0, sx1);
  if (sx0 >= sx1) {
    shade(base, stride, R.x0, R.y0, R.x1, R.y1, paint, op, cov);
    return;
  }
  for (int j = R.y0; j < R.y1; ++j) {
    shade(base, stride, R.x0, j, sx0, j + 1, paint, op, cov);
    shade(base, stride, sx1, j, R.x1, j + 1, paint, op, cov);
    const float py = static_cast<float>(j) + 0.5f;
    const float k = clamp01(falloff(round_rect_qy(py, y, h, r) - r));
    if (k <= 0.0f) continue;
    blend_run(base + static_cast<size_t>(j) * stride + sx0, sx1 - sx0, colour, k * colour.a * op);
  }
}

void fill_circle(Canvas& c, float cx, float cy, float r, const Paint& paint) {
  const PixelRegion R = pixel_region(c, cx - r - 1.0f, cy - r - 1.0f, cx + r + 1.0f, cy + r + 1.0f);
  if (R.empty()) return;
  Pixel* base = c.write();
  const size_t stride = c.width;
  const float op = c.opacity;
  const float rh = r + 0.5f;
  auto cov = [=](float px, float py) {
    const float dx = px - cx, dy = py - cy;
    return rh - std::sqrt(dx * dx + dy * dy);
  };
  if (paint.kind == Paint::kLinear) {
    shade(base, stride, R.x0, R.y0, R.x1, R.y1, paint, op, cov);
    return;
  }
  // Each row: the anti-aliased ends per pixel, the fully covered middle as one run.
  const Rgba col = paint.colour;
  const float K = 1.0f * col.a * op;
  const float ri = r - 0.5f;
  for (int j = R.y0; j < R.y1; ++j) {
    const float py = static_cast<float>(j) + 0.5f;
    const float dy = py - cy;
    int a = R.x1, b = R.x1;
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
#if defined(__SSE2__)
    const float dy2 = dy * dy;
    auto covv = [=](__m128 px, float) {
      const __m128 dx = _mm_sub_ps(px, _mm_set1_ps(cx));
      return _mm_sub_ps(_mm_set1_ps(rh), _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_set1_ps(dy2))));
    };
    shade_fast(base, stride, R.x0, j, a, j + 1, paint, op, cov, covv);
    blend_run(base + static_cast<size_t>(j) * stride + a, b - a, col, K);
    shade_fast(base, stride, b, j, R.x1, j + 1, paint, op, cov, covv);
#else
    shade(base, stride, R.x0, j, a, j + 1, paint, op, cov);
    blend_run(base + static_cast<size_t>(j) * stride + a, b - a, col, K);
    shade(base, stride, b, j, R.x1, j + 1, paint, op, cov);
#endif
  }
}

void draw_ring(Canvas& c, float cx, float cy, float radius, float thickness, float fraction,
               const Paint& paint) {
  if (!(fraction > 0.0f)) return;
  const float f = fraction < 1.0f ? fraction : 1.0f;
  const PixelRegion R =
      pixel_region(c, cx - radius - 1.0f, cy - radius - 1.0f, cx + radius + 1.0f, cy + radius + 1.0f);
  if (R.empty()) return;
  Pixel* base = c.write();
  const float half = thickness * 0.5f;
  const float rc = radius - half;
  const float hh = half + 0.5f;
  const float limit = kTwoPi * f;
  const float ex = cx + std::sin(limit) * rc, ey = cy - std::cos(limit) * rc;
  const float sx = cx, sy = cy - rc;
  const bool partial = f < 1.0f;
  auto cov = [=](float px, float py) {
    const float dx = px - cx, dy = py - cy;
    float J = clamp01(hh - std::fabs(std::sqrt(dx * dx + dy * dy) - rc));
    if (partial && J != 0.0f) {
      float ang = std::atan2(dx, -dy);
      if (ang < 0.0f) ang += kTwoPi;
      if (ang > limit) J = 0.0f;
      const float ax = px - sx, ay = py - sy;
      const float start_cap = hh - std::sqrt(ax * ax + ay * ay);
      const float bx = px - ex, by = py - ey;
      const float end_cap = hh - std::sqrt(bx * bx + by * by);
      J = std::max(J, std::max(start_cap, end_cap));
    }
    return J;
  };
  shade(base, c.width, R.x0, R.y0, R.x1, R.y1, paint, c.opacity, cov);
}

void draw_line(Canvas& c, float x0, float y0, float x1, float y1, float width, const Paint& paint) {
  const float e = width * 0.5f + 1.0f;
  const PixelRegion R =
      pixel_region(c, std::min(x0, x1) - e, std::min(y0, y1) - e, std::max(x0, x1) + e, std::max(y0, y1) + e);
  if (R.empty()) return;
  Pixel* base = c.write();
  const float dx = x1 - x0, dy = y1 - y0;
  float len2 = dx * dx + dy * dy;
  if (!(len2 >= 0.000001f)) len2 = 0.000001f;
  const float hw = width * 0.5f + 0.5f;
  auto cov = [=](float px, float py) {
    const float t = clamp01(((px - x0) * dx + (py - y0) * dy) / len2);
    const float qx = px - (x0 + t * dx), qy = py - (y0 + t * dy);
    return hw - std::sqrt(qx * qx + qy * qy);
  };
  shade(base, c.width, R.x0, R.y0, R.x1, R.y1, paint, c.opacity, cov);
}

void fill_diamond(Canvas& c, float cx, float cy, float size, const Paint& paint) {
  const PixelRegion R = pixel_region(c, cx - size - 1.0f, cy - size - 1.0f, cx + size + 1.0f, cy + size + 1.0f);
  if (R.empty()) return;
  Pixel* base = c.write();
  auto cov = [=](float px, float py) {
    return (size - std::fabs(px - cx) - std::fabs(py - cy)) * 0.70710677f + 0.5f;
  };
  shade(base, c.width, R.x0, R.y0, R.x1, R.y1, paint, c.opacity, cov);
}

void fill_sparkle(Canvas& c, float cx, float cy, float size, const Paint& paint) {
  const PixelRegion R = pixel_region(c, cx - size - 1.0f, cy - size - 1.0f, cx + size + 1.0f, cy + size + 1.0f);
  if (R.empty()) return;
  Pixel* base = c.write();
  auto cov = [=](float px, float py) {
    const float ax = std::fabs(px - cx), ay = std::fabs(py - cy);
    return size + 0.5f - ax - ay - 3.0f * ax * ay / size;
  };
  shade(base, c.width, R.x0, R.y0, R.x1, R.y1, paint, c.opacity, cov);
}

void fill_polygon(Canvas& c, std::span<const Point> points, float bx0, float by0, float bx1, float by1,
                  const Paint& paint) {
  if (points.empty()) return;
  const PixelRegion R = pixel_region(c, bx0, by0, bx1, by1);
  if (R.empty()) return;
  Pixel* base = c.write();
  const size_t stride = c.width;
  const float op = c.opacity;
  static constexpr float kOff[4] = {0.125f, 0.375f, 0.625f, 0.875f};
  // Crossings of each of the row's four sample lines, kept per thread so drawing allocates only
  // while the buffers first grow.
  thread_local std::vector<float> crossings[4];
  const size_t n = points.size();
  for (int j = R.y0; j < R.y1; ++j) {
    bool any = false;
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
      std::sort(xs.begin(), xs.end());
      any = any || !xs.empty();
    }
    if (!any) continue;
    size_t cur[4] = {0, 0, 0, 0};
    const float py = static_cast<float>(j) + 0.5f;
    Pixel* row = base + static_cast<size_t>(j) * stride;
    for (int i = R.x0; i < R.x1; ++i) {
      int count = 0;
      for (int s = 0; s < 4; ++s) {
        const std::vector<float>& xs = crossings[s];
        const size_t m = xs.size();
        size_t p = cur[s];
        for (int t = 0; t < 4; ++t) {
          const float sx = static_cast<float>(i) + kOff[t];
          while (p < m && xs[p] <= sx) ++p;
          count += static_cast<int>((m - p) & 1u);
        }
        cur[s] = p;
      }
      if (count == 0) continue;
      const float k = static_cast<float>(count) / 16.0f;
      const Rgba col = paint_at(paint, static_cast<float>(i) + 0.5f, py);
      blend_pixel(row[i], col.r, col.g, col.b, k * col.a * op);
    }
  }
}

void clip_round_rect(Canvas& c, float x, float y, float w, float h, float radius) {
  if (c.width == 0 || c.height == 0 || c.pixels.size() != c.pixel_count()) return;
  const float r = round_rect_radius(w, h, radius);
  Pixel* base = c.write();
  const int W = static_cast<int>(c.width), H = static_cast<int>(c.height);
  int sx0, sx1;
  stripe_columns(x, w, r, 0, W, true, sx0, sx1);
  auto scale = [](Pixel& p, float k) {
    p.r *= k;
    p.g *= k;
    p.b *= k;
    p.a *= k;
  };
  for (int j = 0; j < H; ++j) {
    const float py = static_cast<float>(j) + 0.5f;
    Pixel* row = base + static_cast<size_t>(j) * c.width;
    auto per_pixel = [&](int i0, int i1) {
      for (int i = i0; i < i1; ++i) {
        const float k = round_rect_coverage(static_cast<float>(i) + 0.5f, py, x, y, w, h, r);
        if (k < 1.0f) scale(row[i], k);
      }
    };
    if (sx0 >= sx1) {
      per_pixel(0, W);
      continue;
    }
    per_pixel(0, sx0);
    per_pixel(sx1, W);
    const float k = clamp01(0.5f - (round_rect_qy(py, y, h, r) - r));
    if (k < 1.0f) {
      for (int i = sx0; i < sx1; ++i) scale(row[i], k);
    }
  }
}

}  // namespace ach
