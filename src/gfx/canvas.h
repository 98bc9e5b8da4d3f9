// The floating-point drawing surface, its colours and paints, and the anti-aliased shapes.
//
// Everything on screen is drawn here in premultiplied 32-bit floats and converted to window bytes
// only at the end (frame.h). All arithmetic is single precision on purpose: the screens are defined
// by float results, and the fast paths (runs over flat parts) give bit-identical pixels to a plain
// per-pixel evaluation.
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ach {

// A colour, not premultiplied; channels nominally 0..1.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

// A stored canvas pixel: r, g, b premultiplied by a.
struct Pixel {
  float r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

// 8-bit channels with an alpha fraction, the way screens write their colours.
inline constexpr Rgba rgb8(int r, int g, int b, float a = 1.0f) {
  return Rgba{static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
              static_cast<float>(b) / 255.0f, a};
}
inline constexpr Pixel premultiply(Rgba c) { return Pixel{c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }

// The single-precision 2π the ring's angle test uses.
inline constexpr float kTwoPi = 6.2831855f;

// The fill of a shape: a solid colour (kind 0) or a linear gradient (kind 1).
struct Paint {
  static constexpr int32_t kSolid = 0;
  static constexpr int32_t kLinear = 1;

  int32_t kind = kSolid;
  Rgba colour{};                       // kind 0
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // kind 1: start and end point in canvas pixels
  Rgba c0{}, c1{};                     // kind 1: colours at the start and at the end

  static Paint solid(Rgba c) {
    Paint p;
    p.colour = c;
    return p;
  }
  static Paint linear(float x0, float y0, float x1, float y1, Rgba c0, Rgba c1) {
    Paint p;
    p.kind = kLinear;
    p.x0 = x0, p.y0 = y0, p.x1 = x1, p.y1 = y1;
    p.c0 = c0, p.c1 = c1;
    return p;
  }
};

// The colour of a paint at a point (pixel centre), interpolated before premultiplying.
Rgba paint_at(const Paint& paint, float px, float py);

struct RowSpans;
struct Backing;
struct PixelPages;

// A reference-counted pixel array, copied on the first write while more than one holder shares it.
// The count is atomic: frame output reads a canvas from worker threads, and a cached picture may be
// released on another thread than the one that made it.
//
// An array made by `rows` also knows what it holds: each row is cut into segments of 16 pixels,
// and a segment that is one colour throughout (a clear canvas, an opaque fill, a flat gradient row)
// is kept as that colour alone until something draws into it pixel by pixel. Clearing and flat
// fills then cost per segment, not per pixel, and frame output converts such a segment's colour
// once. `data()` and `mutable_data()` write every held segment out first, so whoever reads or
// writes the pixels directly sees the whole picture as before.
class PixelArray {
 public:
  PixelArray() = default;
  explicit PixelArray(size_t count);            // contents unspecified
  PixelArray(size_t count, Pixel fill);
  // width × height pixels, all `fill`, held as one colour per row segment until drawn on.
  static PixelArray rows(uint32_t width, uint32_t height, Pixel fill);
  PixelArray(const PixelArray& o) noexcept;
  PixelArray(PixelArray&& o) noexcept : block_(o.block_) { o.block_ = nullptr; }
  PixelArray& operator=(const PixelArray& o) noexcept;
  PixelArray& operator=(PixelArray&& o) noexcept;
  ~PixelArray() { release(); }

  size_t size() const { return block_ ? block_->count : 0; }
  bool empty() const { return size() == 0; }
  // The whole picture, every held segment written out first (safe from several readers at once).
  const Pixel* data() const;
  // Pixels to write: copies the array first when another holder shares it. The pointer stays good
  // for writes until the next drawing operation on the array, which may hold segments again.
  Pixel* mutable_data();
  // True when this is the only holder (a write would not copy).
  bool unique() const;
  uint32_t use_count() const;
  // True when both handles hold the very same array.
  bool same_as(const PixelArray& o) const { return block_ == o.block_; }
  // Names the picture: a new number whenever the array is made or may be written (0 for none), so
  // that what was read from a picture can be known to still hold for it.
  uint64_t serial() const { return block_ ? block_->serial : 0; }

  // ---- For the drawing and output code ----
  // The array made this holder's own (copied when shared) without writing held segments out.
  Pixel* own();
  // Every pixel is about to be overwritten: the array made this holder's own without copying what
  // it held, and without segments held from now on.
  Pixel* discard();
  // This array takes o's picture as a copy of its own, in its own storage when this is the only
  // holder and the sizes match (no allocation); segments o holds as one colour stay so.
  void assign(const PixelArray& o);
  // width × height pixels that show the backing's picture (of as many pixels) without a copy:
  // every segment backed by it, in this holder's own storage when it is the only holder of an
  // array of that size (no allocation), else in a new one.
  void back_with(uint32_t width, uint32_t height, std::shared_ptr<const Backing> backing);
  // Hands back the memory of a large array that holds no segment's pixels (the picture stays as
  // it is): what earlier pictures in the same storage needed and this one does not.
  void trim();
  // The memory the array's pixels take: committed pages for a large array, else its size.
  size_t stored_bytes() const;
  // The pixels as they lie: a held segment's pixels are not in it (see `spans`).
  const Pixel* raw() const { return block_ ? block_->pixels : nullptr; }
  // What the segments hold; null for an array without segments (every pixel lies in `raw`).
  RowSpans* spans() { return block_ ? block_->spans : nullptr; }
  const RowSpans* spans() const { return block_ ? block_->spans : nullptr; }

 private:
  struct Block {
    std::atomic<uint32_t> refs;
    size_t count;
    Pixel* pixels;  // 64-byte aligned
    RowSpans* spans;
    uint64_t serial;
    PixelPages* pages;  // the memory when committed page by page, else null
  };
  static uint64_t next_serial();
  // count pixels in storage that holds nothing yet: a large array reserves its range and commits
  // pages as segments are written there (its segments then must say what it holds).
  static PixelArray reserved(size_t count);
  void release() noexcept;
  static void copy_picture(const Block& from, Block& to);
  Block* block_ = nullptr;
};

// A pixel override applied at output (frame.h): a finished pixel, not something to blend again.
struct Patch {
  size_t index = 0;  // x + y * width
  Pixel pixel{};
};

// Cell-reveal transition state (frame.h).
struct Reveal {
  std::vector<float> progress;  // per cell, 0 hidden .. 1 fully shown
  size_t columns = 1;
  float x0 = 0, y0 = 0;
  float cell_w = 0, cell_h = 0;
  float row_pitch = 0;
  float column_gap = 0;
};

// Output transform (frame.h): alpha multiplier, offset in pixels, scale about the canvas centre.
struct Transform {
  float alpha = 1.0f;
  float offset_x = 0, offset_y = 0;
  float scale = 1.0f;
};

struct Canvas {
  // Every pixel set to `fill` (premultiplied, stored unchanged); opacity 1.
  Canvas(uint32_t width, uint32_t height, Pixel fill = Pixel{});
  Canvas() : Canvas(0, 0) {}

  std::vector<Patch> patches;
  std::optional<Reveal> reveal;
  PixelArray pixels;
  uint32_t width = 0, height = 0;
  std::optional<PixelArray> previous;
  std::optional<Transform> transform;
  float opacity = 1.0f;

  size_t pixel_count() const { return static_cast<size_t>(width) * height; }
  const Pixel* data() const { return pixels.data(); }
  // Pixels to draw into; copies a shared array once. Good until the next drawing operation.
  Pixel* write() { return pixels.mutable_data(); }
  // Pixels to draw into within columns x0..x1 and rows y0..y1 only (limited to the canvas): only
  // that rectangle is sure to hold the picture in the array. Indexed as `write()` is.
  Pixel* write_region(int x0, int y0, int x1, int y1);
  // Copies the picture in columns [x0, x1) of rows [y0, y1), which must lie in the canvas, into
  // out, row after row `stride` pixels apart. Held segments are read as their colour and stay held,
  // so reading a part of a page does not write the whole page out as `data()` does.
  void read_region(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, Pixel* out, size_t stride) const;
  bool shares_pixels() const { return !pixels.unique(); }
  const Pixel& at(uint32_t x, uint32_t y) const { return data()[x + static_cast<size_t>(y) * width]; }
};

// ---- Building blocks, shared with images, effects and text ----

// Source-over with premultiplied storage: K = coverage × paint alpha × opacity.
// Pixels with K ≤ 0 are left as they are.
inline void blend_pixel(Pixel& p, float r, float g, float b, float k) {
  if (k > 0) {
    const float inv = 1.0f - k;
    p.r = r * k + inv * p.r;
    p.g = g * k + inv * p.g;
    p.b = b * k + inv * p.b;
    p.a = k + inv * p.a;
  }
}

// round() into an integer, saturating far outside any canvas; NaN counts as the far negative end,
// so nothing derived from it lands on a canvas and no later sum overflows.
inline int64_t round_saturating(float v) {
  if (!(v == v)) return INT64_MIN / 4;
  const float r = std::round(v);
  if (r >= 1.0e15f) return INT64_MAX / 4;
  if (r <= -1.0e15f) return INT64_MIN / 4;
  return static_cast<int64_t>(r);
}

// The corner radius a rounded rectangle really uses: min(radius, w/2, h/2), at least 0.
inline float round_rect_radius(float w, float h, float radius) {
  float r = radius;
  if (w * 0.5f < r) r = w * 0.5f;
  if (h * 0.5f < r) r = h * 0.5f;
  return r > 0 ? r : 0.0f;
}
// Signed distance to the rounded rectangle (negative inside); r from round_rect_radius.
inline float round_rect_distance(float px, float py, float x, float y, float w, float h, float r) {
  const float qx = std::fabs(px - (x + w * 0.5f)) - (w * 0.5f - r);
  const float qy = std::fabs(py - (y + h * 0.5f)) - (h * 0.5f - r);
  const float D = (qx <= 0.0f || qy <= 0.0f) ? (qx > qy ? qx : qy) : std::sqrt(qx * qx + qy * qy);
  return D - r;
}
// Coverage of the filled rounded rectangle at a point: clamp(0.5 − d, 0, 1).
inline float round_rect_coverage(float px, float py, float x, float y, float w, float h, float r) {
  const float k = 0.5f - round_rect_distance(px, py, x, y, w, h, r);
  return k > 0.0f ? (k < 1.0f ? k : 1.0f) : 0.0f;
}

// The pixel rectangle an operation visits: floor of the start, ceiling of the end, limited to
// the canvas. Empty when x0 >= x1 or y0 >= y1.
struct PixelRegion {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};
PixelRegion pixel_region(const Canvas& c, float x0, float y0, float x1, float y1);

// ---- Shapes (coordinates and sizes in canvas pixels) ----

struct Point {
  float x = 0, y = 0;
};

void fill_round_rect(Canvas& c, float x, float y, float w, float h, float radius, const Paint& paint);
void stroke_round_rect(Canvas& c, float x, float y, float w, float h, float radius, float line_width,
                       const Paint& paint);
void draw_shadow(Canvas& c, float x, float y, float w, float h, float radius, float blur, Rgba colour);
void fill_circle(Canvas& c, float cx, float cy, float r, const Paint& paint);
// Arc from 12 o'clock clockwise over `fraction` of the turn, with round ends; outer edge at radius.
void draw_ring(Canvas& c, float cx, float cy, float radius, float thickness, float fraction,
               const Paint& paint);
void draw_line(Canvas& c, float x0, float y0, float x1, float y1, float width, const Paint& paint);
// Callers skip the diamond and the sparkle when size < 0.5.
void fill_diamond(Canvas& c, float cx, float cy, float size, const Paint& paint);
void fill_sparkle(Canvas& c, float cx, float cy, float size, const Paint& paint);
// Even-odd rule, 16 samples per pixel; visits the box (bx0, by0)..(bx1, by1).
void fill_polygon(Canvas& c, std::span<const Point> points, float bx0, float by0, float bx1, float by1,
                  const Paint& paint);
// Scales every pixel outside the rounded rectangle down by its coverage (no blending).
void clip_round_rect(Canvas& c, float x, float y, float w, float h, float radius);

// Plain-colour forms, exactly the solid-paint versions.
inline void fill_round_rect(Canvas& c, float x, float y, float w, float h, float radius, Rgba colour) {
  fill_round_rect(c, x, y, w, h, radius, Paint::solid(colour));
}
inline void stroke_round_rect(Canvas& c, float x, float y, float w, float h, float radius, float line_width,
                              Rgba colour) {
  stroke_round_rect(c, x, y, w, h, radius, line_width, Paint::solid(colour));
}
inline void fill_circle(Canvas& c, float cx, float cy, float r, Rgba colour) {
  fill_circle(c, cx, cy, r, Paint::solid(colour));
}
inline void draw_ring(Canvas& c, float cx, float cy, float radius, float thickness, float fraction,
                      Rgba colour) {
  draw_ring(c, cx, cy, radius, thickness, fraction, Paint::solid(colour));
}
inline void draw_line(Canvas& c, float x0, float y0, float x1, float y1, float width, Rgba colour) {
  draw_line(c, x0, y0, x1, y1, width, Paint::solid(colour));
}
inline void fill_diamond(Canvas& c, float cx, float cy, float size, Rgba colour) {
  fill_diamond(c, cx, cy, size, Paint::solid(colour));
}
inline void fill_sparkle(Canvas& c, float cx, float cy, float size, Rgba colour) {
  fill_sparkle(c, cx, cy, size, Paint::solid(colour));
}
inline void fill_polygon(Canvas& c, std::span<const Point> points, float bx0, float by0, float bx1, float by1,
                         Rgba colour) {
  fill_polygon(c, points, bx0, by0, bx1, by1, Paint::solid(colour));
}

}  // namespace ach
