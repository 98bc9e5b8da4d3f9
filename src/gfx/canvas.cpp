#include "gfx/canvas.h"

#include <cmath>
#include <cstring>
#include <new>

namespace ach {

namespace {

constexpr std::align_val_t kPixelAlign{64};

Pixel* allocate_pixels(size_t count) {
  return static_cast<Pixel*>(::operator new(count * sizeof(Pixel), kPixelAlign));
}

}  // namespace

PixelArray::PixelArray(size_t count) {
  if (count == 0) return;
  Pixel* px = allocate_pixels(count);
  block_ = new Block{{1}, count, px};
}

PixelArray::PixelArray(size_t count, Pixel fill) : PixelArray(count) {
  if (!block_) return;
  Pixel* px = block_->pixels;
  for (size_t i = 0; i < count; ++i) px[i] = fill;
}

PixelArray::PixelArray(const PixelArray& o) noexcept : block_(o.block_) {
  if (block_) block_->refs.fetch_add(1, std::memory_order_relaxed);
}

PixelArray& PixelArray::operator=(const PixelArray& o) noexcept {
  if (block_ != o.block_) {
    if (o.block_) o.block_->refs.fetch_add(1, std::memory_order_relaxed);
    release();
    block_ = o.block_;
  }
  return *this;
}

PixelArray& PixelArray::operator=(PixelArray&& o) noexcept {
  if (this != &o) {
    release();
    block_ = o.block_;
    o.block_ = nullptr;
  }
  return *this;
}

void PixelArray::release() noexcept {
  if (!block_) return;
  if (block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    ::operator delete(block_->pixels, kPixelAlign);
    delete block_;
  }
  block_ = nullptr;
}

bool PixelArray::unique() const { return !block_ || block_->refs.load(std::memory_order_acquire) == 1; }

uint32_t PixelArray::use_count() const { return block_ ? block_->refs.load(std::memory_order_acquire) : 0; }

Pixel* PixelArray::mutable_data() {
  if (!block_) return nullptr;
  if (block_->refs.load(std::memory_order_acquire) != 1) {
    PixelArray copy(block_->count);
    std::memcpy(static_cast<void*>(copy.block_->pixels), block_->pixels, block_->count * sizeof(Pixel));
    *this = std::move(copy);
  }
  return block_->pixels;
}

Canvas::Canvas(uint32_t w, uint32_t h, Pixel fill)
    : pixels(static_cast<size_t>(w) * h, fill), width(w), height(h) {}

Rgba paint_at(const Paint& paint, float px, float py) {
  if (paint.kind != Paint::kLinear) return paint.colour;
  const float dx = paint.x1 - paint.x0, dy = paint.y1 - paint.y0;
  float len2 = dx * dx + dy * dy;
  if (!(len2 >= 0.000001f)) len2 = 0.000001f;
  float t = ((px - paint.x0) * dx + (py - paint.y0) * dy) / len2;
  t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
  const Rgba& a = paint.c0;
  const Rgba& b = paint.c1;
  return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

namespace {

int floor_limited(float v, int hi) {
  const float f = std::floor(v);
  if (!(f > 0.0f)) return 0;
  if (f >= static_cast<float>(hi)) return hi;
  return static_cast<int>(f);
}

int ceil_limited(float v, int hi) {
  const float f = std::ceil(v);
  if (!(f > 0.0f)) return 0;
  if (f >= static_cast<float>(hi)) return hi;
  return static_cast<int>(f);
}

}  // namespace

PixelRegion pixel_region(const Canvas& c, float x0, float y0, float x1, float y1) {
  // A canvas whose size fields disagree with its array draws nothing rather than stray.
  if (c.pixels.size() != c.pixel_count()) return PixelRegion{};
  const int w = static_cast<int>(c.width > 0x7fffffffu ? 0x7fffffffu : c.width);
  const int h = static_cast<int>(c.height > 0x7fffffffu ? 0x7fffffffu : c.height);
  PixelRegion r{floor_limited(x0, w), floor_limited(y0, h), ceil_limited(x1, w), ceil_limited(y1, h)};
  if (r.empty()) r = PixelRegion{};
  return r;
}

}  // namespace ach
