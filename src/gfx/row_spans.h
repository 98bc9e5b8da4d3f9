// What a pixel array holds, row segment by row segment, and the drawing surface built on it.
//
// Each row of an array made by PixelArray::rows is cut into segments of kSpan pixels (the last one
// of a row may be shorter). A held segment is one colour throughout, kept here; its pixels in the
// array are stale. Drawing that covers a whole held segment with one strength (a run) blends that
// colour once; drawing that needs the pixels one by one writes the segment out first. The results
// are those of per-pixel drawing bit for bit: a held colour goes through the very operations each
// of its pixels would.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "gfx/canvas.h"

namespace ach {

// A picture that segments stand for without holding its pixels: the backdrop of a list page, the
// same on every page. A segment backed by it has exactly its pixels at the same place, so a page
// starts as a backdrop without copying a pixel, and only what is drawn on is ever written out.
struct Backing {
  Backing(uint32_t w, uint32_t h) : width(w), height(h) {}
  virtual ~Backing() = default;
  Backing(const Backing&) = delete;
  Backing& operator=(const Backing&) = delete;
  // Pixels [x0, x1) of row j into out: the same pixels every time.
  virtual void row(uint32_t j, uint32_t x0, uint32_t x1, Pixel* out) const = 0;
  // Row j where it lies, when the pixels lie in memory (else null: ask `row`).
  virtual const Pixel* direct_row(uint32_t) const { return nullptr; }

  uint32_t width, height;
  // The pixels as window units, made once by the first frame that needs them (frame.cpp).
  mutable std::once_flag units_once;
  mutable std::vector<uint32_t> units;
};

// A backing whose pixels lie in an array (every pixel in place, never drawn on).
struct ArrayBacking final : Backing {
  ArrayBacking(uint32_t w, uint32_t h, PixelArray p) : Backing(w, h), pixels(std::move(p)) {}
  void row(uint32_t j, uint32_t x0, uint32_t x1, Pixel* out) const override;
  const Pixel* direct_row(uint32_t j) const override { return pixels.raw() + static_cast<size_t>(j) * width; }
  PixelArray pixels;
};

// The memory behind a large array: its address range reserved whole, and a page committed only when
// a segment comes to hold its pixels there, so that an array costs what it holds rather than its
// size. Whoever writes pixels into the array commits their pages first (`need`).
struct PixelPages {
  explicit PixelPages(size_t bytes);  // reserves; `base` stays null when the range cannot be had
  ~PixelPages();
  PixelPages(const PixelPages&) = delete;
  PixelPages& operator=(const PixelPages&) = delete;

  // Commits the pages under bytes [from, to) of the array; std::bad_alloc when the system has no
  // memory for them.
  void need(size_t from, size_t to);
  void need_all() { need(0, bytes); }
  // Hands back the committed pages among [first, end) (page numbers).
  void drop(size_t first, size_t end);

  char* base = nullptr;
  size_t bytes = 0;           // the range, whole pages
  std::vector<uint8_t> in;    // per page: committed
  size_t committed = 0;       // pages committed
};

struct RowSpans {
  static constexpr uint32_t kSpan = 16;
  // What a segment's pixels are: in the array, one held colour, or the backing's.
  static constexpr uint8_t kLoose = 0, kHeld = 1, kBacked = 2;

  uint32_t width = 0, height = 0, per_row = 0;
  // Segments held. The owner changes it alone (loads and stores, no read-modify-write); readers of
  // a shared array write everything out under `lock` and publish 0.
  std::atomic<size_t> held{0};
  mutable std::mutex lock;
  std::vector<uint8_t> is_held;   // per segment, row-major: kLoose, kHeld or kBacked
  std::vector<Pixel> colour;      // per segment: the colour of a held one
  std::vector<uint32_t> row_held; // per row: how many of its segments are held or backed
  std::shared_ptr<const Backing> backing;  // what backed segments show; its size is this array's
  // The array's memory when it is committed page by page (else null: every pixel may be written).
  // It belongs to the array, not to the picture: copies of the bookkeeping leave it out.
  PixelPages* pages = nullptr;

  RowSpans(uint32_t w, uint32_t h, Pixel fill);
  RowSpans(const RowSpans& o);  // copies the bookkeeping (the caller holds o.lock)
  void copy_from(const RowSpans& o);  // the same into these of the same size, reusing their storage

  size_t index(uint32_t j, uint32_t s) const { return static_cast<size_t>(j) * per_row + s; }
  uint32_t begin_of(uint32_t s) const { return s * kSpan; }
  uint32_t end_of(uint32_t s) const { return s + 1 < per_row ? (s + 1) * kSpan : width; }

  // Columns [x0, x1) of row j are about to hold their pixels in the array at base.
  void commit(uint32_t j, uint32_t x0, uint32_t x1) {
    if (pages) {
      const size_t row = static_cast<size_t>(j) * width;
      pages->need((row + x0) * sizeof(Pixel), (row + x1) * sizeof(Pixel));
    }
  }
  // Hands back the pages of the array that hold no loose segment's pixels.
  void drop_unused_pages();

  // Makes segment k one colour (held, backed or neither before).
  void hold(size_t k, const Pixel& c) {
    if (is_held[k] == kLoose) {
      ++row_held[k / per_row];
      held.store(held.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    is_held[k] = kHeld;
    colour[k] = c;
  }
  // Every segment backed by b (whose pixel array has width × height pixels).
  void back_all(std::shared_ptr<const Backing> b);
  // The backing's pixels [x0, x1) of row j into out.
  void backing_pixels(uint32_t j, uint32_t x0, uint32_t x1, Pixel* out) const { backing->row(j, x0, x1, out); }
  // Writes held or backed segment k out into the array.
  void write_out(Pixel* base, size_t k);
  // Writes out the held segments of row j that touch columns [x0, x1).
  void need(Pixel* base, uint32_t j, int x0, int x1) {
    if (row_held[j] == 0 || x0 >= x1) return;
    const uint32_t s1 = static_cast<uint32_t>(x1 - 1) / kSpan;
    for (uint32_t s = static_cast<uint32_t>(x0) / kSpan; s <= s1; ++s) {
      const size_t k = index(j, s);
      if (is_held[k]) write_out(base, k);
    }
  }
  // Everything written out (the owner, or any reader under `lock`).
  void write_out_all(Pixel* base);
  // The same, taking `lock`: for readers of an array that may be shared.
  void write_out_all_locked(Pixel* base);

  // Blends one colour at strength K over columns [x0, x1) of row j, as blend_run does pixel by
  // pixel. Whole segments take it as one colour: held ones are blended once, and with K = 1 any
  // whole segment becomes held.
  void run(Pixel* base, uint32_t j, int x0, int x1, Rgba col, float K);
  // Multiplies columns [x0, x1) of row j by k, channel by channel.
  void scale(Pixel* base, uint32_t j, int x0, int x1, float k);
};

// Source-over of one colour at one strength K over n pixels; K == 1 stores the colour directly.
void blend_run(Pixel* p, int n, Rgba col, float K);

// A canvas opened for drawing: its array is its own, and held segments are written out only where
// pixels are drawn one by one. An array without segments, or whose segments do not match the
// canvas's size fields, is drawn on as plain pixels.
class Surface {
 public:
  explicit Surface(Canvas& c);

  Pixel* row(int j) const { return base_ + static_cast<size_t>(j) * stride_; }
  // Columns [x0, x1) of row j are read or written pixel by pixel next.
  void need(int j, int x0, int x1) {
    if (spans_) spans_->need(base_, static_cast<uint32_t>(j), x0, x1);
  }
  void need(const PixelRegion& r) {
    if (!spans_) return;
    for (int j = r.y0; j < r.y1; ++j) spans_->need(base_, static_cast<uint32_t>(j), r.x0, r.x1);
  }
  // One pixel, to be read and written.
  Pixel& at(int j, int i) {
    need(j, i, i + 1);
    return row(j)[i];
  }
  void run(int j, int x0, int x1, Rgba col, float K);
  void scale(int j, int x0, int x1, float k);
  // Asks for columns [x0, x1) of row j ahead of their use (rows of a canvas larger than the caches
  // lie far apart, each a fresh miss).
  void prefetch(int j, int x0, int x1) const {
#if defined(__GNUC__)
    const char* p = reinterpret_cast<const char*>(row(j) + x0);
    const char* e = reinterpret_cast<const char*>(row(j) + x1);
    for (; p < e; p += 64) __builtin_prefetch(p, 1);
    __builtin_prefetch(e - 1, 1);
#else
    (void)j, (void)x0, (void)x1;
#endif
  }

 private:
  Pixel* base_;
  size_t stride_;
  RowSpans* spans_;
};

}  // namespace ach
