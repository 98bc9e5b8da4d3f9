#include "gfx/image.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/cpu.h"
#include "gfx/row_spans.h"

#if defined(__SSE2__)
#include <immintrin.h>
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

// Source span [first, end) of destination index t: at least one source pixel.
inline void source_span(int64_t m, int64_t offset, int64_t S, int64_t t, int64_t& first, int64_t& end) {
  first = m * t / S + offset;
  end = std::max(first + 1, offset + m * (t + 1) / S);
}

// Σ{a, a·r, a·g, a·b} of one source unit added to `sum`, each lane a product and a sum as the
// definition has them; a unit of alpha 255 adds its channels as they are (a × c is c for a = 1).
inline void add_unit(Vec4& sum, uint32_t u) {
  const Vec4 ch = {1.0f, kByte.v[u & 0xffu], kByte.v[(u >> 8) & 0xffu], kByte.v[(u >> 16) & 0xffu]};
  const uint32_t ab = u >> 24;
  if (ab == 255u) {
    sum += ch;
  } else {
    const float a = kByte.v[ab];
    sum += Vec4{a, a, a, a} * ch;
  }
}

inline uint32_t unit_at(const uint8_t* p) {
  uint32_t u;
  __builtin_memcpy(&u, p, 4);
  return u;
}

// The block of w × h source units whose first unit is at p, rows `stride` bytes apart, visited
// row by row as the definition sums it. The common blocks (1 × 1, 2 × 2) are written out.
inline Vec4 block_sum(const uint8_t* p, size_t stride, int64_t w, int64_t h) {
  Vec4 sum = {0, 0, 0, 0};
  if (w == 1 && h == 1) {
    add_unit(sum, unit_at(p));
  } else if (w == 2 && h == 2) {
    add_unit(sum, unit_at(p));
    add_unit(sum, unit_at(p + 4));
    add_unit(sum, unit_at(p + stride));
    add_unit(sum, unit_at(p + stride + 4));
  } else {
    for (int64_t sy = 0; sy < h; ++sy, p += stride)
      for (int64_t sx = 0; sx < w; ++sx) add_unit(sum, unit_at(p + sx * 4));
  }
  return sum;
}

// blend_pixel with the colour (r, g, b, 1) in one vector: per lane the same products and sum
// (1 × K is K). K = 1 stores the colour, as a run does.
inline void blend_vec(Pixel& p, Vec4 c, float k) {
  if (!(k > 0.0f)) return;
  if (k == 1.0f) {
    __builtin_memcpy(static_cast<void*>(&p), &c, sizeof p);
    return;
  }
  Vec4 old;
  __builtin_memcpy(&old, &p, sizeof p);
  const float inv = 1.0f - k;
  const Vec4 v = c * Vec4{k, k, k, k} + Vec4{inv, inv, inv, inv} * old;
  __builtin_memcpy(static_cast<void*>(&p), &v, sizeof p);
}


// A block of source columns: its first unit and its width.
struct Column {
  int64_t first, width;
};

std::atomic<bool> vex_allowed{true};

#if defined(__SSE2__)
namespace base_isa {
#include "gfx/image_quads.inc"
}  // namespace base_isa
#if defined(ACH_HAVE_VEX)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx")
#endif
namespace vex_isa {
#define ACH_QUADS_VEX 1
#include "gfx/image_quads.inc"
#undef ACH_QUADS_VEX
}  // namespace vex_isa
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
#endif
}  // namespace

namespace image_detail {
void allow_vex(bool allowed) { vex_allowed.store(allowed, std::memory_order_relaxed); }
}  // namespace image_detail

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
  Surface surface(canvas);
  const int a = static_cast<int>(X + c0), b = static_cast<int>(X + c1);

  // What is the same on every row, worked out once per column: the source span (divisions are the
  // costly part) and the rounded square's horizontal term, exactly as round_rect_coverage has it.
  thread_local std::vector<Column> columns;
  thread_local std::vector<float> column_qx;
  const size_t span_count = static_cast<size_t>(c1 - c0);
  columns.resize(span_count);
  column_qx.resize(span_count);
  const float cx = fx + fs * 0.5f, cy = fy + fs * 0.5f, inner = fs * 0.5f - r;
  // Whether every block is as wide as the first and follows the one before it: then four
  // neighbouring pixels read four neighbouring blocks of each source row.
  bool even = true;
  for (int64_t col = c0; col < c1; ++col) {
    int64_t first, end;
    source_span(m, ox, S, col, first, end);
    const float px = static_cast<float>(X + col) + 0.5f;
    const size_t i = static_cast<size_t>(col - c0);
    columns[i] = Column{first, end - first};
    column_qx[i] = std::fabs(px - cx) - inner;
    if (i > 0 && (columns[i].width != columns[0].width || first != columns[i - 1].first + columns[0].width)) even = false;
  }
  const Column* cols = columns.data();
  const float* qxs = column_qx.data();

  [[maybe_unused]] const bool vex = vex_allowed.load(std::memory_order_relaxed) && cpu_has_avx();
  // Rows of a large canvas lie far apart: the one two rows on is asked for ahead.
  constexpr int64_t kAhead = 2;
  for (int64_t t = t0; t < std::min(t0 + kAhead, t1); ++t) surface.prefetch(static_cast<int>(Y + t), a, b);
  for (int64_t t = t0; t < t1; ++t) {
    const int j = static_cast<int>(Y + t);
    if (t + kAhead < t1) surface.prefetch(j + static_cast<int>(kAhead), a, b);
    surface.need(j, a, b);
    int64_t row_first, row_end;
    source_span(m, oy, S, t, row_first, row_end);
    const int64_t rows = row_end - row_first;
    const uint8_t* srow = src + static_cast<size_t>(row_first) * src_stride;
    const float py = static_cast<float>(j) + 0.5f;
    const float qy = std::fabs(py - cy) - inner;
    Pixel* line = surface.row(j) + X;
    int64_t col = c0;
#if defined(__SSE2__)
    if (even) {
#if defined(ACH_HAVE_VEX)
      if (vex)
        col = vex_isa::draw_quads(line, srow, src_stride, cols, qxs, c0, c1, image.width, rows, qy, r, opacity, grey);
      else
#endif
        col = base_isa::draw_quads(line, srow, src_stride, cols, qxs, c0, c1, image.width, rows, qy, r, opacity, grey);
    }
#endif
    for (; col < c1; ++col) {
      const Column& cl = cols[col - c0];
      const float qx = qxs[col - c0];
      const float D = (qx <= 0.0f || qy <= 0.0f) ? (qx > qy ? qx : qy) : std::sqrt(qx * qx + qy * qy);
      const float k = 0.5f - (D - r);
      const float coverage = k > 0.0f ? (k < 1.0f ? k : 1.0f) : 0.0f;
      if (!(coverage > 0.0f)) continue;  // K would be 0 whatever the block holds
      const Vec4 sum = block_sum(srow + static_cast<size_t>(cl.first) * 4, src_stride, cl.width, rows);
      const float sa = sum[0];
      if (sa <= 0.0f) continue;
      // The mean alpha and the three colour divisions side by side, each lane dividing exactly as
      // its scalar would; a single opaque unit divides by 1, which changes nothing.
      const int64_t n = rows * cl.width;
      const Vec4 q = (n == 1 && sa == 1.0f) ? sum : sum / Vec4{static_cast<float>(n), sa, sa, sa};
      float cr = q[1], cg = q[2], cb = q[3];
      if (grey) {
        const float L = 0.65f * (0.3f * cr + 0.59f * cg + 0.11f * cb);
        cr = 0.09f * cr + 0.93f * L;
        cg = 0.09f * cg + 0.97f * L;
        cb = 0.09f * cb + 1.1f * L;
      }
      blend_vec(line[col], Vec4{cr, cg, cb, 1.0f}, q[0] * coverage * opacity);
    }
  }
}

}  // namespace ach
