#include "gfx/image.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ach {
namespace {

struct ByteFloats {
  float v[256];
  ByteFloats() {
    for (int i = 0; i < 256; ++i) v[i] = static_cast<float>(i) / 255.0f;
  }
};
const ByteFloats kByte;

typedef float Vec4 __attribute__((vector_size(16)));

// round_rect_coverage for a square, inlined into the pixel loop: the same expression, so the
// same results.
inline float square_coverage(float px, float py, float x, float y, float s, float r) {
  const float qx = std::fabs(px - (x + s * 0.5f)) - (s * 0.5f - r);
  const float qy = std::fabs(py - (y + s * 0.5f)) - (s * 0.5f - r);
  const float D = (qx <= 0.0f || qy <= 0.0f) ? (qx > qy ? qx : qy) : std::sqrt(qx * qx + qy * qy);
  const float k = 0.5f - (D - r);
  return k > 0.0f ? (k < 1.0f ? k : 1.0f) : 0.0f;
}

// Source span [first, end) of destination index t: at least one source pixel.
inline void source_span(int64_t m, int64_t offset, int64_t S, int64_t t, int64_t& first, int64_t& end) {
  first = m * t / S + offset;
  end = std::max(first + 1, offset + m * (t + 1) / S);
}

#if defined(__SSE2__)
// Columns c0.. of one destination row four at a time, each lane going through exactly the
// operations the one-pixel loop below does for its pixel (the same products, sums in the same
// order, IEEE divisions and square roots), so the pixels are bit for bit the same; lanes that loop
// would skip are left as they are. Returns the first column left to that loop.
int64_t draw_four_at_a_time(Pixel* line, const uint8_t* src, size_t src_stride, const int64_t* span, int64_t c0,
                            int64_t c1, int64_t X, int64_t row, int64_t row_first, int64_t row_end, float fx, float fy,
                            float fs, float r, float opacity, bool grey) {
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 k255 = _mm_set1_ps(255.0f);
  const __m128i low = _mm_set1_epi32(0xff);
  const __m128 cx = _mm_set1_ps(fx + fs * 0.5f), cy = _mm_set1_ps(fy + fs * 0.5f);
  const __m128 inner = _mm_set1_ps(fs * 0.5f - r), rv = _mm_set1_ps(r);
  // The row's qy is the same in every lane.
  const float py = static_cast<float>(row) + 0.5f;
  const __m128 qy = _mm_sub_ps(_mm_andnot_ps(sign, _mm_sub_ps(_mm_set1_ps(py), cy)), inner);
  const __m128 qy_flat = _mm_cmple_ps(qy, zero);
  const int64_t rows = row_end - row_first;
  int64_t col = c0;
  for (; col + 4 <= c1; col += 4) {
    // Pixel centres: the integer column converted, plus one half.
    const int32_t base = static_cast<int32_t>(X + col);
    const __m128 px = _mm_add_ps(_mm_cvtepi32_ps(_mm_setr_epi32(base, base + 1, base + 2, base + 3)), half);
    const __m128 qx = _mm_sub_ps(_mm_andnot_ps(sign, _mm_sub_ps(px, cx)), inner);
    const __m128 flat = _mm_or_ps(_mm_cmple_ps(qx, zero), qy_flat);
    const __m128 round = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(qx, qx), _mm_mul_ps(qy, qy)));
    const __m128 D = _mm_or_ps(_mm_and_ps(flat, _mm_max_ps(qx, qy)), _mm_andnot_ps(flat, round));
    const __m128 k = _mm_sub_ps(half, _mm_sub_ps(D, rv));
    const __m128 covered = _mm_cmpgt_ps(k, zero);
    const __m128 coverage = _mm_and_ps(covered, _mm_min_ps(k, one));
    if (_mm_movemask_ps(covered) == 0) continue;

    // Σa, Σ(a·r), Σ(a·g), Σ(a·b) per lane, source pixels visited in the loop's order; a lane whose
    // block is narrower adds exact zeros past its end.
    const int64_t* sp = span + (col - c0) * 2;
    int64_t width[4];
    int64_t widest = 0;
    for (int i = 0; i < 4; ++i) {
      width[i] = sp[2 * i + 1] - sp[2 * i];
      widest = std::max(widest, width[i]);
    }
    __m128 sa = zero, sr = zero, sg = zero, sb = zero;
    for (int64_t sy = row_first; sy < row_end; ++sy) {
      const uint8_t* srow = src + static_cast<size_t>(sy) * src_stride;
      for (int64_t sx = 0; sx < widest; ++sx) {
        uint32_t unit[4];
        int32_t live[4];
        for (int i = 0; i < 4; ++i) {
          const int64_t at = sp[2 * i] + std::min(sx, width[i] - 1);
          __builtin_memcpy(&unit[i], srow + static_cast<size_t>(at) * 4, 4);
          live[i] = sx < width[i] ? -1 : 0;
        }
        const __m128i u = _mm_setr_epi32(static_cast<int32_t>(unit[0]), static_cast<int32_t>(unit[1]),
                                         static_cast<int32_t>(unit[2]), static_cast<int32_t>(unit[3]));
        const __m128 mask = _mm_castsi128_ps(_mm_setr_epi32(live[0], live[1], live[2], live[3]));
        // Bytes R, G, B, A in memory order (R is the unit's low byte), each i / 255 as the table holds it.
        const __m128 cr = _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(u, low)), k255);
        const __m128 cg = _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(u, 8), low)), k255);
        const __m128 cb = _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(u, 16), low)), k255);
        const __m128 a = _mm_and_ps(mask, _mm_div_ps(_mm_cvtepi32_ps(_mm_srli_epi32(u, 24)), k255));
        sa = _mm_add_ps(sa, a);
        sr = _mm_add_ps(sr, _mm_mul_ps(a, cr));
        sg = _mm_add_ps(sg, _mm_mul_ps(a, cg));
        sb = _mm_add_ps(sb, _mm_mul_ps(a, cb));
      }
    }
    const __m128 drawn = _mm_and_ps(covered, _mm_cmpgt_ps(sa, zero));
    if (_mm_movemask_ps(drawn) == 0) continue;
    __m128 qr = _mm_div_ps(sr, sa), qg = _mm_div_ps(sg, sa), qb = _mm_div_ps(sb, sa);
    const __m128 n = _mm_cvtepi32_ps(_mm_setr_epi32(static_cast<int32_t>(rows * width[0]), static_cast<int32_t>(rows * width[1]),
                                                    static_cast<int32_t>(rows * width[2]), static_cast<int32_t>(rows * width[3])));
    const __m128 alpha = _mm_div_ps(sa, n);
    if (grey) {
      const __m128 L = _mm_mul_ps(_mm_set1_ps(0.65f),
                                  _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.3f), qr), _mm_mul_ps(_mm_set1_ps(0.59f), qg)),
                                             _mm_mul_ps(_mm_set1_ps(0.11f), qb)));
      qr = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.09f), qr), _mm_mul_ps(_mm_set1_ps(0.93f), L));
      qg = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.09f), qg), _mm_mul_ps(_mm_set1_ps(0.97f), L));
      qb = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.09f), qb), _mm_mul_ps(_mm_set1_ps(1.1f), L));
    }
    const __m128 K = _mm_mul_ps(_mm_mul_ps(alpha, coverage), _mm_set1_ps(opacity));
    // blend_pixel per lane, where the loop would call it and K > 0.
    const __m128 blend = _mm_and_ps(drawn, _mm_cmpgt_ps(K, zero));
    if (_mm_movemask_ps(blend) == 0) continue;
    const __m128 inv = _mm_sub_ps(one, K);
    float* d = &line[X + col].r;
    __m128 p0 = _mm_loadu_ps(d), p1 = _mm_loadu_ps(d + 4), p2 = _mm_loadu_ps(d + 8), p3 = _mm_loadu_ps(d + 12);
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);  // p0: the four r, p1: g, p2: b, p3: a
    auto pick = [&](__m128 v, __m128 old) { return _mm_or_ps(_mm_and_ps(blend, v), _mm_andnot_ps(blend, old)); };
    p0 = pick(_mm_add_ps(_mm_mul_ps(qr, K), _mm_mul_ps(inv, p0)), p0);
    p1 = pick(_mm_add_ps(_mm_mul_ps(qg, K), _mm_mul_ps(inv, p1)), p1);
    p2 = pick(_mm_add_ps(_mm_mul_ps(qb, K), _mm_mul_ps(inv, p2)), p2);
    p3 = pick(_mm_add_ps(K, _mm_mul_ps(inv, p3)), p3);
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    _mm_storeu_ps(d, p0);
    _mm_storeu_ps(d + 4, p1);
    _mm_storeu_ps(d + 8, p2);
    _mm_storeu_ps(d + 12, p3);
  }
  return col;
}
#endif

}  // namespace

void draw_image_cover(Canvas& canvas, const Image& image, float x, float y, float w, float h, float radius) {
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() < static_cast<size_t>(image.width) * image.height) {
    return;
  }
  if (canvas.pixels.size() != canvas.pixel_count()) return;
  const int64_t W = std::max<int64_t>(round_saturating(w), 1), H = std::max<int64_t>(round_saturating(h), 1);
  const int64_t X = round_saturating(x), Y = round_saturating(y);
  // The part of the picture with the box's proportions, centred.
  int64_t sw = image.width, sh = image.height;
  if (sw * H > sh * W) sw = std::max<int64_t>(1, sh * W / H);
  else sh = std::max<int64_t>(1, sw * H / W);
  const int64_t ox = (static_cast<int64_t>(image.width) - sw) / 2, oy = (static_cast<int64_t>(image.height) - sh) / 2;
  const int64_t c0 = std::max<int64_t>(0, -X), c1 = std::min<int64_t>(W, static_cast<int64_t>(canvas.width) - X);
  const int64_t t0 = std::max<int64_t>(0, -Y), t1 = std::min<int64_t>(H, static_cast<int64_t>(canvas.height) - Y);
  if (c0 >= c1 || t0 >= t1) return;
  const float fw = static_cast<float>(W), fh = static_cast<float>(H);
  const float r = round_rect_radius(fw, fh, radius);
  const float cx = static_cast<float>(X) + fw * 0.5f, cy = static_cast<float>(Y) + fh * 0.5f;
  const uint8_t* src = reinterpret_cast<const uint8_t*>(image.pixels.data());
  const size_t stride = static_cast<size_t>(image.width) * 4;
  Pixel* out = canvas.write_region(static_cast<int>(X + c0), static_cast<int>(Y + t0), static_cast<int>(X + c1),
                                    static_cast<int>(Y + t1));
  for (int64_t t = t0; t < t1; ++t) {
    int64_t y0, y1;
    source_span(sh, oy, H, t, y0, y1);
    Pixel* line = out + static_cast<size_t>(Y + t) * canvas.width;
    const float py = static_cast<float>(Y + t) + 0.5f;
    for (int64_t col = c0; col < c1; ++col) {
      const float px = static_cast<float>(X + col) + 0.5f;
      const float qx = std::fabs(px - cx) - (fw * 0.5f - r), qy = std::fabs(py - cy) - (fh * 0.5f - r);
      const float D = (qx <= 0.0f || qy <= 0.0f) ? (qx > qy ? qx : qy) : std::sqrt(qx * qx + qy * qy);
      const float k = 0.5f - (D - r);
      const float coverage = k > 0.0f ? (k < 1.0f ? k : 1.0f) : 0.0f;
      if (!(coverage > 0.0f)) continue;
      int64_t x0, x1;
      source_span(sw, ox, W, col, x0, x1);
      float sa = 0, sr = 0, sg = 0, sb = 0;
      int n = 0;
      for (int64_t sy = y0; sy < y1; ++sy) {
        const uint8_t* p = src + static_cast<size_t>(sy) * stride + static_cast<size_t>(x0) * 4;
        for (int64_t sx = x0; sx < x1; ++sx, p += 4, ++n) {
          const float a = kByte.v[p[3]];
          sa += a;
          sr += a * kByte.v[p[0]];
          sg += a * kByte.v[p[1]];
          sb += a * kByte.v[p[2]];
        }
      }
      if (sa <= 0.0f) continue;
      blend_pixel(line[X + col], sr / sa, sg / sa, sb / sa, sa / static_cast<float>(n) * coverage * canvas.opacity);
    }
  }
}

void draw_image(Canvas& canvas, const Image& image, float x, float y, float size, float radius, bool grey) {
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() < static_cast<size_t>(image.width) * image.height) {
    return;
  }
  // A canvas whose size fields disagree with its array draws nothing rather than stray, as the shapes do.
  if (canvas.pixels.size() != canvas.pixel_count()) return;
  const int64_t S = std::max<int64_t>(round_saturating(size), 1);
  const int64_t X = round_saturating(x), Y = round_saturating(y);
  const int64_t m = std::min(image.width, image.height);
  const int64_t ox = (static_cast<int64_t>(image.width) - m) / 2;
  const int64_t oy = (static_cast<int64_t>(image.height) - m) / 2;

  // Only destination pixels on the canvas are visited.
  const int64_t c0 = std::max<int64_t>(0, -X), c1 = std::min<int64_t>(S, static_cast<int64_t>(canvas.width) - X);
  const int64_t t0 = std::max<int64_t>(0, -Y), t1 = std::min<int64_t>(S, static_cast<int64_t>(canvas.height) - Y);
  if (c0 >= c1 || t0 >= t1) return;

  const float fs = static_cast<float>(S);
  const float fx = static_cast<float>(X), fy = static_cast<float>(Y);
  const float r = round_rect_radius(fs, fs, radius);
  const float opacity = canvas.opacity;
  const uint8_t* src = reinterpret_cast<const uint8_t*>(image.pixels.data());
  const size_t src_stride = static_cast<size_t>(image.width) * 4;
  Pixel* out = canvas.write_region(static_cast<int>(X + c0), static_cast<int>(Y + t0), static_cast<int>(X + c1),
                                    static_cast<int>(Y + t1));

  // The column spans are the same on every row: worked out once (divisions are the costly part).
  thread_local std::vector<int64_t> spans;
  spans.resize(static_cast<size_t>(c1 - c0) * 2);
  for (int64_t col = c0; col < c1; ++col) {
    source_span(m, ox, S, col, spans[static_cast<size_t>(col - c0) * 2], spans[static_cast<size_t>(col - c0) * 2 + 1]);
  }

  const int64_t* span = spans.data();

  for (int64_t t = t0; t < t1; ++t) {
    int64_t row_first, row_end;
    source_span(m, oy, S, t, row_first, row_end);
    const float py = static_cast<float>(Y + t) + 0.5f;
    Pixel* line = out + static_cast<size_t>(Y + t) * canvas.width;
    int64_t col = c0;
#if defined(__SSE2__)
    col = draw_four_at_a_time(line, src, src_stride, span, c0, c1, X, Y + t, row_first, row_end, fx, fy, fs, r,
                              opacity, grey);
#endif
    for (; col < c1; ++col) {
      const float coverage = square_coverage(static_cast<float>(X + col) + 0.5f, py, fx, fy, fs, r);
      if (!(coverage > 0.0f)) continue;  // K would be 0 whatever the block holds
      const int64_t col_first = span[static_cast<size_t>(col - c0) * 2];
      const int64_t col_end = span[static_cast<size_t>(col - c0) * 2 + 1];
      // Σa, Σ(a·r), Σ(a·g), Σ(a·b) side by side in one vector: per lane the same products and sums,
      // in the same order, as four scalar sums (a × 1 is a).
      Vec4 sum = {0, 0, 0, 0};
      int n = 0;
      for (int64_t sy = row_first; sy < row_end; ++sy) {
        const uint8_t* p = src + static_cast<size_t>(sy) * src_stride + static_cast<size_t>(col_first) * 4;
        for (int64_t sx = col_first; sx < col_end; ++sx, p += 4) {
          const float a = kByte.v[p[3]];
          const Vec4 channels = {1.0f, kByte.v[p[0]], kByte.v[p[1]], kByte.v[p[2]]};
          sum += Vec4{a, a, a, a} * channels;
          ++n;
        }
      }
      const float sa = sum[0];
      if (sa <= 0.0f) continue;
      // The three divisions side by side: each lane divides exactly as its scalar would.
      const Vec4 q = sum / Vec4{sa, sa, sa, sa};
      float cr = q[1], cg = q[2], cb = q[3];
      const float alpha = sa / static_cast<float>(n);
      if (grey) {
        const float L = 0.65f * (0.3f * cr + 0.59f * cg + 0.11f * cb);
        cr = 0.09f * cr + 0.93f * L;
        cg = 0.09f * cg + 0.97f * L;
        cb = 0.09f * cb + 1.1f * L;
      }
      blend_pixel(line[X + col], cr, cg, cb, alpha * coverage * opacity);
    }
  }
}

}  // namespace ach
