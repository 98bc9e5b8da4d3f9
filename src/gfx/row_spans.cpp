#include "gfx/row_spans.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "gfx/pixel_memory.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ach {

namespace {

// In pixels. At four floats each, 512 pixels are 8 KiB, the shortest run fill_run streams.
constexpr int kStreamRun = 512;

// n copies of one pixel.
void fill_pixels(Pixel* p, size_t n, const Pixel& c) {
#if defined(__SSE2__)
  // Reads r, g, b, a as four consecutive floats, so this and the other vector loops here depend on
  // Pixel being exactly those four, packed in that order.
  const __m128 v = _mm_loadu_ps(&c.r);
  float* f = &p->r;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    _mm_storeu_ps(f + 4 * i, v);
    _mm_storeu_ps(f + 4 * i + 4, v);
    _mm_storeu_ps(f + 4 * i + 8, v);
    _mm_storeu_ps(f + 4 * i + 12, v);
  }
  for (; i < n; ++i) _mm_storeu_ps(f + 4 * i, v);
#else
  for (size_t i = 0; i < n; ++i) p[i] = c;
#endif
}

// n copies of one pixel, streamed when the run is long (the caller fences); true when streamed.
bool fill_run(Pixel* p, size_t n, const Pixel& c) {
#if defined(__SSE2__)
  if (n >= static_cast<size_t>(kStreamRun)) {
    const __m128 v = _mm_loadu_ps(&c.r);
    float* f = &p->r;
    // Ordinary stores advance to a 64-byte boundary first, because _mm_stream_ps faults on
    // addresses not aligned to 16 and each group of four pixels then fills one whole cache line. A
    // start 16 bytes past a boundary takes three such stores.
    size_t i = 0;
    while (i < n && (reinterpret_cast<uintptr_t>(f + 4 * i) & 63u) != 0) _mm_storeu_ps(f + 4 * i++, v);
    for (; i + 4 <= n; i += 4) {
      _mm_stream_ps(f + 4 * i, v);
      _mm_stream_ps(f + 4 * i + 4, v);
      _mm_stream_ps(f + 4 * i + 8, v);
      _mm_stream_ps(f + 4 * i + 12, v);
    }
    for (; i < n; ++i) _mm_storeu_ps(f + 4 * i, v);
    return true;
  }
#endif
  fill_pixels(p, n, c);
  return false;
}

// The premultiplied source of blend_run at strength K (K == 1: the colour itself, opaque).
inline Pixel run_source(const Rgba& col, float K) {
  return K == 1.0f ? Pixel{col.r, col.g, col.b, 1.0f} : Pixel{col.r * K, col.g * K, col.b * K, K};
}

// dst = s + inv × under, pixel by pixel: blend_run's very sum over pixels read from elsewhere (a
// backed segment blended straight from its backing, not copied out first). Long runs are streamed
// past the cache: their lines are whole (segments start on 256-byte boundaries) and not read here.
void blend_over(Pixel* dst, const Pixel* under, size_t n, const Pixel& s, float inv) {
#if defined(__SSE2__)
  const __m128 sv = _mm_setr_ps(s.r, s.g, s.b, s.a);
  const __m128 iv = _mm_set1_ps(inv);
  float* f = &dst->r;
  const float* u = &under->r;
  if (n >= static_cast<size_t>(kStreamRun) && (reinterpret_cast<uintptr_t>(f) & 15u) == 0) {
    for (size_t i = 0; i < n; ++i) _mm_stream_ps(f + 4 * i, _mm_add_ps(sv, _mm_mul_ps(iv, _mm_loadu_ps(u + 4 * i))));
    _mm_sfence();
    return;
  }
  for (size_t i = 0; i < n; ++i) _mm_storeu_ps(f + 4 * i, _mm_add_ps(sv, _mm_mul_ps(iv, _mm_loadu_ps(u + 4 * i))));
#else
  for (size_t i = 0; i < n; ++i) {
    dst[i].r = s.r + inv * under[i].r;
    dst[i].g = s.g + inv * under[i].g;
    dst[i].b = s.b + inv * under[i].b;
    dst[i].a = s.a + inv * under[i].a;
  }
#endif
}

}  // namespace

void blend_run(Pixel* p, int n, Rgba col, float K) {
  // Written as a negation so that a NaN strength is rejected along with zero and negative ones.
  if (!(K > 0.0f) || n <= 0) return;
  if (K == 1.0f) {
    // Long opaque runs bypass the cache like memset does: no line is read just to be overwritten.
    [[maybe_unused]] const bool streamed = fill_run(p, static_cast<size_t>(n), Pixel{col.r, col.g, col.b, 1.0f});
#if defined(__SSE2__)
    // Streaming stores are weakly ordered; the fence puts them before any store that follows, such
    // as one telling another thread that the pixels are ready.
    if (streamed) _mm_sfence();
#endif
    return;
  }
  // Source-over on premultiplied values, alpha included: K = 0.25 over an opaque pixel gives alpha
  // 0.25 + 0.75 × 1 = 1.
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

PixelPages::PixelPages(size_t n) {
  const size_t rounded = (n + pixel_memory::kPage - 1) / pixel_memory::kPage * pixel_memory::kPage;
  base = static_cast<char*>(pixel_memory::reserve(rounded));
  if (!base) return;
  bytes = rounded;
  in.assign(rounded / pixel_memory::kPage, 0);
}

PixelPages::~PixelPages() {
  if (base) pixel_memory::release(base, bytes);
}

void PixelPages::need(size_t from, size_t to) {
  if (from >= to) return;
  const size_t end = std::min(in.size(), (to - 1) / pixel_memory::kPage + 1);
  for (size_t p = from / pixel_memory::kPage; p < end; ++p) {
    if (in[p]) continue;
    size_t q = p + 1;
    while (q < end && !in[q]) ++q;
    if (!pixel_memory::commit(base + p * pixel_memory::kPage, (q - p) * pixel_memory::kPage)) throw std::bad_alloc();
    std::fill(in.begin() + static_cast<std::ptrdiff_t>(p), in.begin() + static_cast<std::ptrdiff_t>(q), uint8_t{1});
    committed += q - p;
    p = q;
  }
}

void PixelPages::drop(size_t first, size_t end) {
  end = std::min(end, in.size());
  for (size_t p = first; p < end; ++p) {
    if (!in[p]) continue;
    size_t q = p + 1;
    while (q < end && in[q]) ++q;
    pixel_memory::decommit(base + p * pixel_memory::kPage, (q - p) * pixel_memory::kPage);
    std::fill(in.begin() + static_cast<std::ptrdiff_t>(p), in.begin() + static_cast<std::ptrdiff_t>(q), uint8_t{0});
    committed -= q - p;
    p = q;
  }
}

// Starts with every segment held in the fill colour, so creating a filled canvas writes no pixels
// here. per_row rounds up to give leftover columns a segment of their own.
RowSpans::RowSpans(uint32_t w, uint32_t h, Pixel fill)
    : width(w), height(h), per_row((w + kSpan - 1) / kSpan) {
  const size_t n = static_cast<size_t>(per_row) * h;
  is_held.assign(n, 1);
  colour.assign(n, fill);
  row_held.assign(h, per_row);
  held.store(n, std::memory_order_relaxed);
}

RowSpans::RowSpans(const RowSpans& o)
    : width(o.width), height(o.height), per_row(o.per_row), is_held(o.is_held), colour(o.colour),
      row_held(o.row_held), backing(o.backing) {
  held.store(o.held.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void RowSpans::copy_from(const RowSpans& o) {
  is_held = o.is_held;
  colour = o.colour;
  row_held = o.row_held;
  backing = o.backing;
  held.store(o.held.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void ArrayBacking::row(uint32_t j, uint32_t x0, uint32_t x1, Pixel* out) const {
  std::memcpy(static_cast<void*>(out), direct_row(j) + x0, (x1 - x0) * sizeof(Pixel));
}

void RowSpans::back_all(std::shared_ptr<const Backing> b) {
  backing = std::move(b);
  std::fill(is_held.begin(), is_held.end(), kBacked);
  std::fill(row_held.begin(), row_held.end(), per_row);
  held.store(is_held.size(), std::memory_order_relaxed);
}

void RowSpans::drop_unused_pages() {
  if (!pages) return;
  // Per page: whether a loose segment lies (partly) in it.
  std::vector<uint8_t> used(pages->in.size(), 0);
  for (uint32_t j = 0; j < height; ++j) {
    const size_t row = static_cast<size_t>(j) * width;
    const size_t k0 = index(j, 0);
    for (uint32_t s = 0; s < per_row; ++s) {
      if (is_held[k0 + s] != kLoose) continue;
      uint32_t e = s + 1;
      while (e < per_row && is_held[k0 + e] == kLoose) ++e;
      const size_t from = (row + begin_of(s)) * sizeof(Pixel), to = (row + end_of(e - 1)) * sizeof(Pixel);
      for (size_t p = from / pixel_memory::kPage; p <= (to - 1) / pixel_memory::kPage; ++p) used[p] = 1;
      s = e;
    }
  }
  for (size_t p = 0; p < used.size();) {
    if (used[p]) {
      ++p;
      continue;
    }
    size_t q = p + 1;
    while (q < used.size() && !used[q]) ++q;
    pages->drop(p, q);
    p = q;
  }
}

void RowSpans::write_out(Pixel* base, size_t k) {
  const uint32_t j = static_cast<uint32_t>(k / per_row), s = static_cast<uint32_t>(k % per_row);
  const uint32_t a = begin_of(s), b = end_of(s);
  commit(j, a, b);
  if (is_held[k] == kBacked)
    backing_pixels(j, a, b, base + static_cast<size_t>(j) * width + a);
  else
    fill_pixels(base + static_cast<size_t>(j) * width + a, b - a, colour[k]);
  is_held[k] = kLoose;
  --row_held[j];
  held.store(held.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
}

void RowSpans::write_out_all(Pixel* base) {
  if (held.load(std::memory_order_relaxed) == 0) return;
  // Neighbouring held segments of one colour go out as one run, long runs streamed past the cache
  // as the opaque fills once were: nothing is read just to be overwritten.
  bool streamed = false;
  for (uint32_t j = 0; j < height; ++j) {
    if (row_held[j] == 0) continue;
    Pixel* row = base + static_cast<size_t>(j) * width;
    const size_t k0 = index(j, 0);
    for (uint32_t s = 0; s < per_row;) {
      if (is_held[k0 + s] == kLoose) {
        ++s;
        continue;
      }
      uint32_t e = s + 1;
      if (is_held[k0 + s] == kBacked) {
        while (e < per_row && is_held[k0 + e] == kBacked) ++e;
        const uint32_t a = begin_of(s), b = end_of(e - 1);
        commit(j, a, b);
        backing_pixels(j, a, b, row + a);
        std::memset(&is_held[k0 + s], 0, e - s);
        s = e;
        continue;
      }
      const Pixel& c = colour[k0 + s];
      while (e < per_row && is_held[k0 + e] == kHeld && std::memcmp(&colour[k0 + e], &c, sizeof c) == 0) ++e;
      const uint32_t a = begin_of(s), b = end_of(e - 1);
      commit(j, a, b);
      streamed |= fill_run(row + a, b - a, c);
      std::memset(&is_held[k0 + s], 0, e - s);
      s = e;
    }
    row_held[j] = 0;
  }
  held.store(0, std::memory_order_relaxed);
#if defined(__SSE2__)
  if (streamed) _mm_sfence();
#endif
}

void RowSpans::write_out_all_locked(Pixel* base) {
  std::lock_guard<std::mutex> guard(lock);
  // Checked again under the lock: a thread that waited while another wrote everything out finds 0
  // here and returns.
  if (held.load(std::memory_order_relaxed) == 0) return;
  write_out_all(base);
  held.store(0, std::memory_order_release);
}

void RowSpans::run(Pixel* base, uint32_t j, int x0, int x1, Rgba col, float K) {
  if (!(K > 0.0f) || x0 >= x1) return;
  Pixel* row = base + static_cast<size_t>(j) * width;
  // Whole segments [sa, sb); the partial ones at either end are blended pixel by pixel.
  const uint32_t sa = (static_cast<uint32_t>(x0) + kSpan - 1) / kSpan;
  const uint32_t sb = static_cast<uint32_t>(x1) >= width ? per_row : static_cast<uint32_t>(x1) / kSpan;
  if (sa >= sb) {
    need(base, j, x0, x1);
    blend_run(row + x0, x1 - x0, col, K);
    return;
  }
  const int head = static_cast<int>(begin_of(sa)), tail = static_cast<int>(end_of(sb - 1));
  if (x0 < head) {
    need(base, j, x0, head);
    blend_run(row + x0, head - x0, col, K);
  }
  if (tail < x1) {
    need(base, j, tail, x1);
    blend_run(row + tail, x1 - tail, col, K);
  }
  const Pixel src = run_source(col, K);
  const size_t k0 = index(j, sa), k1 = index(j, sb);
  if (K == 1.0f) {
    uint32_t newly = 0;
    for (size_t k = k0; k < k1; ++k) newly += is_held[k] == kLoose;
    std::fill(is_held.begin() + static_cast<std::ptrdiff_t>(k0), is_held.begin() + static_cast<std::ptrdiff_t>(k1), kHeld);
    std::fill(colour.begin() + static_cast<std::ptrdiff_t>(k0), colour.begin() + static_cast<std::ptrdiff_t>(k1), src);
    row_held[j] += newly;
    held.store(held.load(std::memory_order_relaxed) + newly, std::memory_order_relaxed);
    return;
  }
  const float inv = 1.0f - K;
  int flat0 = head, flat1 = head;  // pending written columns
  for (size_t k = k0; k < k1; ++k) {
    const uint32_t s = static_cast<uint32_t>(k - k0) + sa;
    if (is_held[k] == kBacked) {
      // Blended from the backing's pixels into the array in one pass, neighbours together.
      if (flat1 > flat0) blend_run(row + flat0, flat1 - flat0, col, K);
      size_t e = k + 1;
      while (e < k1 && is_held[e] == kBacked) ++e;
      const uint32_t a = begin_of(s), b = end_of(s + static_cast<uint32_t>(e - k) - 1);
      commit(j, a, b);
      if (const Pixel* under = backing->direct_row(j)) {
        blend_over(row + a, under + a, b - a, src, inv);
      } else {
        // Made a piece at a time beside the array, then blended into it.
        Pixel under_buf[kStreamRun];
        for (uint32_t c = a; c < b;) {
          const uint32_t n = std::min<uint32_t>(b - c, kStreamRun);
          backing_pixels(j, c, c + n, under_buf);
          blend_over(row + c, under_buf, n, src, inv);
          c += n;
        }
      }
      std::memset(&is_held[k], kLoose, e - k);
      row_held[j] -= static_cast<uint32_t>(e - k);
      held.store(held.load(std::memory_order_relaxed) - (e - k), std::memory_order_relaxed);
      flat0 = flat1 = static_cast<int>(b);
      k = e - 1;
      continue;
    }
    if (is_held[k] == kLoose) {
      if (flat1 != static_cast<int>(begin_of(s))) flat0 = static_cast<int>(begin_of(s));
      flat1 = static_cast<int>(end_of(s));
      continue;
    }
    if (flat1 > flat0) blend_run(row + flat0, flat1 - flat0, col, K);
    flat0 = flat1 = static_cast<int>(end_of(s));
    Pixel& c = colour[k];
    c = Pixel{src.r + inv * c.r, src.g + inv * c.g, src.b + inv * c.b, src.a + inv * c.a};
  }
  if (flat1 > flat0) blend_run(row + flat0, flat1 - flat0, col, K);
}

void RowSpans::scale(Pixel* base, uint32_t j, int x0, int x1, float k) {
  if (x0 >= x1) return;
  Pixel* row = base + static_cast<size_t>(j) * width;
  auto times = [k](Pixel& p) {
    p.r *= k;
    p.g *= k;
    p.b *= k;
    p.a *= k;
  };
  const uint32_t s1 = static_cast<uint32_t>(x1 - 1) / kSpan;
  for (uint32_t s = static_cast<uint32_t>(x0) / kSpan; s <= s1; ++s) {
    const int sb = static_cast<int>(begin_of(s)), se = static_cast<int>(end_of(s));
    const int a = std::max(x0, sb), b = std::min(x1, se);
    const size_t n = index(j, s);
    if (is_held[n] == kBacked) write_out(base, n);
    if (is_held[n] == kHeld) {
      if (a == sb && b == se) {
        times(colour[n]);
        continue;
      }
      write_out(base, n);
    }
    for (int i = a; i < b; ++i) times(row[i]);
  }
}

Surface::Surface(Canvas& c) : base_(c.pixels.own()), stride_(c.width), spans_(c.pixels.spans()) {
  if (spans_ && (spans_->width != c.width || spans_->height != c.height)) {
    // Size fields changed under the array: its rows are not the canvas's rows.
    spans_->write_out_all(base_);
    // The write-out above used the spans' own width and height, so the held colours land where
    // they were recorded. From here on, run and scale work on the pixels alone.
    spans_ = nullptr;
  }
}

void Surface::run(int j, int x0, int x1, Rgba col, float K) {
  if (!(K > 0.0f) || x0 >= x1) return;
  // With nothing held in the row its pixels are all current and can be blended directly. The spans
  // are then worth using only for an opaque run of at least kSpan columns, which may cover whole
  // segments.
  if (spans_ && (spans_->row_held[static_cast<uint32_t>(j)] != 0 ||
                 (K == 1.0f && x1 - x0 >= static_cast<int>(RowSpans::kSpan)))) {
    spans_->run(base_, static_cast<uint32_t>(j), x0, x1, col, K);
    return;
  }
  blend_run(row(j) + x0, x1 - x0, col, K);
}

void Surface::scale(int j, int x0, int x1, float k) {
  // A row with no held segments has current pixels throughout, so the plain loop below is enough.
  if (spans_ && spans_->row_held[static_cast<uint32_t>(j)] != 0) {
    spans_->scale(base_, static_cast<uint32_t>(j), x0, x1, k);
    return;
  }
  Pixel* r = row(j);
  for (int i = x0; i < x1; ++i) {
    r[i].r *= k;
    r[i].g *= k;
    r[i].b *= k;
    r[i].a *= k;
  }
}

}  // namespace ach
