/*
 * Stores a canvas's pixels in a shared block whose reference count decides when writing needs a
 * copy, and provides the region reads, region writes and gradient sampling that drawing is built
 * on. A block may carry row segments, some held as a colour or backed by another picture, so its
 * raw pixels can be incomplete; data() and mutable_data() write those segments out, while own()
 * and raw() leave them. Writers first make the block their own and take a new serial, then touch
 * pixels. Large blocks with segments use memory committed in pages, so a segment's range has to be
 * committed before pixels are stored there.
 */
#include "gfx/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "gfx/pixel_memory.h"
#include "gfx/row_spans.h"

namespace ach {

namespace {

constexpr std::align_val_t kPixelAlign{64};

// Memory from here has to be released with the same alignment argument, as release() does for
// blocks without pages.
Pixel* allocate_pixels(size_t count) {
  return static_cast<Pixel*>(::operator new(count * sizeof(Pixel), kPixelAlign));
}

std::atomic<uint64_t> g_serial{0};

}  // namespace

// Numbering starts at 1, which leaves 0 free to mean no array. Relaxed order is enough because
// only the uniqueness of the number matters.
uint64_t PixelArray::next_serial() { return g_serial.fetch_add(1, std::memory_order_relaxed) + 1; }

PixelArray::PixelArray(size_t count) {
  if (count == 0) return;
  Pixel* px = allocate_pixels(count);
  block_ = new Block{{1}, count, px, nullptr, next_serial(), nullptr};
}

PixelArray PixelArray::reserved(size_t count) {
  // Below this an array is one allocation like any other: only list pages and their kind are
  // large enough for their unused parts to matter.
  constexpr size_t kReservedFrom = 1u << 20;
  // The limit is in bytes: at 16 bytes a pixel, 256 × 256 pixels come to exactly 1048576 and are
  // reserved, while 255 × 256 get a plain allocation.
  if (count * sizeof(Pixel) < kReservedFrom) return PixelArray(count);
  auto* pages = new PixelPages(count * sizeof(Pixel));
  // Without a reserved range the array falls back to an ordinary allocation; its pages stay null,
  // which later code takes to mean that all its memory is usable.
  if (!pages->base) {
    delete pages;
    return PixelArray(count);
  }
  PixelArray a;
  a.block_ = new Block{{1}, count, reinterpret_cast<Pixel*>(pages->base), nullptr, next_serial(), pages};
  return a;
}

PixelArray::PixelArray(size_t count, Pixel fill) : PixelArray(count) {
  if (!block_) return;
  Pixel* px = block_->pixels;
  for (size_t i = 0; i < count; ++i) px[i] = fill;
}

PixelArray PixelArray::rows(uint32_t width, uint32_t height, Pixel fill) {
  PixelArray a = reserved(static_cast<size_t>(width) * height);
  if (a.block_) {
    a.block_->spans = new RowSpans(width, height, fill);
    a.block_->spans->pages = a.block_->pages;
  }
  return a;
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

// The self check matters: release() clears block_, so moving an array onto itself would otherwise
// lose its picture.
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
  // The holder that takes the count from 1 to 0 frees the block. Acquire-release order makes the
  // other holders' earlier accesses complete before the memory goes.
  if (block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    if (block_->pages)
      delete block_->pages;
    else
      ::operator delete(block_->pixels, kPixelAlign);
    delete block_->spans;
    delete block_;
  }
  block_ = nullptr;
}

bool PixelArray::unique() const { return !block_ || block_->refs.load(std::memory_order_acquire) == 1; }

uint32_t PixelArray::use_count() const { return block_ ? block_->refs.load(std::memory_order_acquire) : 0; }

const Pixel* PixelArray::data() const {
  if (!block_) return nullptr;
  RowSpans* sp = block_->spans;
  if (sp && sp->held.load(std::memory_order_acquire) != 0) sp->write_out_all_locked(block_->pixels);
  return block_->pixels;
}

// Expects to.pixels to have room for from.count pixels and to have no other holder. Segments that
// from holds stay held in the copy, and their raw pixels are skipped because they don't contain
// the picture.
void PixelArray::copy_picture(const Block& from, Block& to) {
  RowSpans* sp = from.spans;
  if (!sp) {
    delete to.spans;
    to.spans = nullptr;
    if (to.pages) to.pages->need_all();
    std::memcpy(static_cast<void*>(to.pixels), from.pixels, from.count * sizeof(Pixel));
    return;
  }
  // Another holder may be writing the segments out meanwhile: copy under its lock, and only the
  // pixels that hold the picture. Segments of the same shape are copied into, not reallocated.
  std::lock_guard<std::mutex> lock(sp->lock);
  if (to.spans && to.spans->width == sp->width && to.spans->height == sp->height) {
    to.spans->copy_from(*sp);
  } else {
    delete to.spans;
    to.spans = new RowSpans(*sp);
  }
  // The segments must refer to the destination's own pages before the commits below, since those
  // commits prepare the memory that memcpy then writes.
  to.spans->pages = to.pages;
  if (sp->held.load(std::memory_order_relaxed) == 0) {
    if (to.pages) to.pages->need_all();
    std::memcpy(static_cast<void*>(to.pixels), from.pixels, from.count * sizeof(Pixel));
    return;
  }
  for (uint32_t j = 0; j < sp->height; ++j) {
    const size_t row = static_cast<size_t>(j) * sp->width;
    if (sp->row_held[j] == 0) {
      to.spans->commit(j, 0, sp->width);
      std::memcpy(static_cast<void*>(to.pixels + row), from.pixels + row, sp->width * sizeof(Pixel));
      continue;
    }
    for (uint32_t s = 0; s < sp->per_row; ++s) {
      if (sp->is_held[sp->index(j, s)]) continue;
      const uint32_t a = sp->begin_of(s), b = sp->end_of(s);
      to.spans->commit(j, a, b);
      std::memcpy(static_cast<void*>(to.pixels + row + a), from.pixels + row + a, (b - a) * sizeof(Pixel));
    }
  }
}

// Takes a new serial even when nothing is copied, because the caller may write through the
// pointer. Held segments stay held, so a caller that needs their pixels must write them out first,
// as mutable_data() does.
Pixel* PixelArray::own() {
  if (!block_) return nullptr;
  if (block_->refs.load(std::memory_order_acquire) != 1) {
    // Only an array with segments may be reserved, as they track which parts need memory; without
    // them the whole array is copied at once.
    PixelArray copy = block_->spans ? reserved(block_->count) : PixelArray(block_->count);
    copy_picture(*block_, *copy.block_);
    *this = std::move(copy);
  }
  block_->serial = next_serial();
  return block_->pixels;
}

void PixelArray::assign(const PixelArray& o) {
  if (block_ == o.block_) return;
  if (!o.block_) {
    *this = PixelArray();
    return;
  }
  // Storage is reused only when this is the sole holder and the counts match; otherwise the old
  // block is let go and other holders keep their picture.
  if (!block_ || block_->count != o.block_->count || block_->refs.load(std::memory_order_acquire) != 1)
    *this = o.block_->spans ? reserved(o.block_->count) : PixelArray(o.block_->count);
  copy_picture(*o.block_, *block_);
  block_->serial = next_serial();
}

void PixelArray::back_with(uint32_t width, uint32_t height, std::shared_ptr<const Backing> backing) {
  const size_t n = static_cast<size_t>(width) * height;
  // A missing backing, a size mismatch or zero pixels leaves this array empty rather than showing
  // its former picture.
  if (!backing || backing->width != width || backing->height != height || n == 0) {
    *this = PixelArray();
    return;
  }
  if (!block_ || block_->count != n || block_->refs.load(std::memory_order_acquire) != 1) *this = reserved(n);
  RowSpans*& sp = block_->spans;
  if (!sp || sp->width != width || sp->height != height) {
    delete sp;
    // The clear fill is only a starting state, as back_all() below replaces it with the backing.
    sp = new RowSpans(width, height, Pixel{});
  }
  sp->pages = block_->pages;
  sp->back_all(std::move(backing));
  block_->serial = next_serial();
}

Pixel* PixelArray::mutable_data() {
  Pixel* px = own();
  if (px && block_->spans) block_->spans->write_out_all(px);
  return px;
}

Pixel* PixelArray::discard() {
  if (!block_) return nullptr;
  // A shared block is left to its other holders and replaced by one with unspecified contents. A
  // sole holder keeps its storage and drops only the segments, so the caller has to write all the
  // pixels.
  if (block_->refs.load(std::memory_order_acquire) != 1) {
    *this = PixelArray(block_->count);
  } else if (block_->spans) {
    delete block_->spans;
    block_->spans = nullptr;
  }
  if (block_->pages) block_->pages->need_all();  // every pixel is written from now on
  block_->serial = next_serial();
  return block_->pixels;
}

void PixelArray::trim() {
  if (!block_ || !block_->pages || !block_->spans) return;
  // Another holder may be writing segments out, which changes which pages are in use, so the lock
  // is held while pages are dropped.
  std::lock_guard<std::mutex> lock(block_->spans->lock);
  block_->spans->drop_unused_pages();
}

size_t PixelArray::stored_bytes() const {
  if (!block_) return 0;
  if (!block_->pages) return block_->count * sizeof(Pixel);
  return block_->pages->committed * pixel_memory::kPage;
}

Canvas::Canvas(uint32_t w, uint32_t h, Pixel fill) : pixels(PixelArray::rows(w, h, fill)), width(w), height(h) {}

Pixel* Canvas::write_region(int x0, int y0, int x1, int y1) {
  Surface s(*this);
  Pixel* base = s.row(0);
  const int w = static_cast<int>(width > 0x7fffffffu ? 0x7fffffffu : width);
  const int h = static_cast<int>(height > 0x7fffffffu ? 0x7fffffffu : height);
  // Limits the request to the canvas: on 1440 × 810, columns -5 to 2000 become 0 to 1440. An empty
  // result prepares nothing, but the base pointer is still returned.
  const PixelRegion r{std::max(x0, 0), std::max(y0, 0), std::min(x1, w), std::min(y1, h)};
  if (!r.empty() && pixels.size() == pixel_count()) s.need(r);
  return base;
}

void Canvas::read_region(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, Pixel* out, size_t stride) const {
  if (x0 >= x1 || y0 >= y1) return;
  const size_t n = x1 - x0;
  const RowSpans* sp = pixels.spans();
  // With no segments, segments of another shape or none held, the rows can be copied straight from
  // data().
  if (!sp || sp->width != width || sp->height != height || sp->held.load(std::memory_order_acquire) == 0) {
    const Pixel* src = data();
    for (uint32_t j = y0; j < y1; ++j)
      std::memcpy(static_cast<void*>(out + (j - y0) * stride), src + static_cast<size_t>(j) * width + x0, n * sizeof(Pixel));
    return;
  }
  // Another holder of a shared array may write its segments out meanwhile: read under its lock.
  std::lock_guard<std::mutex> lock(sp->lock);
  const Pixel* base = pixels.raw();
  for (uint32_t j = y0; j < y1; ++j) {
    Pixel* o = out + (j - y0) * stride;
    const Pixel* row = base + static_cast<size_t>(j) * width;
    if (sp->row_held[j] == 0) {
      std::memcpy(static_cast<void*>(o), row + x0, n * sizeof(Pixel));
      continue;
    }
    const uint32_t s1 = (x1 - 1) / RowSpans::kSpan;
    // Visits the segments that overlap the columns and cuts the outer ones to fit: with 16-pixel
    // segments, columns 20 to 50 are read as 20–32, 32–48 and 48–50.
    for (uint32_t s = x0 / RowSpans::kSpan; s <= s1; ++s) {
      const uint32_t a = std::max(x0, sp->begin_of(s)), b = std::min(x1, sp->end_of(s));
      const size_t k = sp->index(j, s);
      if (sp->is_held[k] == RowSpans::kHeld) {
        std::fill(o + (a - x0), o + (b - x0), sp->colour[k]);
      } else if (sp->is_held[k] == RowSpans::kBacked) {
        sp->backing_pixels(j, a, b, o + (a - x0));
      } else {
        std::memcpy(static_cast<void*>(o + (a - x0)), row + a, (b - a) * sizeof(Pixel));
      }
    }
  }
}

Rgba paint_at(const Paint& paint, float px, float py) {
  if (paint.kind != Paint::kLinear) return paint.colour;
  const float dx = paint.x1 - paint.x0, dy = paint.y1 - paint.y0;
  float len2 = dx * dx + dy * dy;
  // A gradient whose ends coincide would divide by zero; with this floor t becomes 0 and the start
  // colour is used. The negated test also catches NaN.
  if (!(len2 >= 0.000001f)) len2 = 0.000001f;
  float t = ((px - paint.x0) * dx + (py - paint.y0) * dy) / len2;
  // t is the position along the gradient, limited to its ends: from x = 0 to 100, a point at 25
  // gives 2500 / 10000 = 0.25. NaN falls to 0.
  t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
  const Rgba& a = paint.c0;
  const Rgba& b = paint.c1;
  return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

namespace {

// Range checks come before the cast because converting an out-of-range float to int is undefined.
// NaN fails the first test and gives 0.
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
  // Rounds outwards so partly covered pixels are visited: 10.3 to 20.2 becomes columns 10 to 21,
  // the end excluded. A shape wholly off one side has both ends limited to the same edge, which
  // makes the region empty.
  PixelRegion r{floor_limited(x0, w), floor_limited(y0, h), ceil_limited(x1, w), ceil_limited(y1, h)};
  if (r.empty()) r = PixelRegion{};
  return r;
}

}  // namespace ach
