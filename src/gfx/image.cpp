#include "gfx/image.h"

#include <algorithm>
#include <cmath>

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

}  // namespace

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
    for (int64_t col = c0; col < c1; ++col) {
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
