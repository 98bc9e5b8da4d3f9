// Frame composition: patches, the cell reveal and the output transform folded into window bytes.
// The three ways of compose_frame share the per-pixel arithmetic below, so they give the same bytes.
#include "gfx/frame.h"

#include "gfx/row_spans.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#if __has_include(<pthread.h>)
#include <pthread.h>
#define ACH_GFX_PTHREAD 1
#else
#define ACH_GFX_PTHREAD 0
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ach {

namespace {

// ---- float to bytes ----

#if defined(__SSE2__)
// Four pixels, one per register (r, g, b, a), as four units.
inline __m128i units4(const __m128 (&px)[4]) {
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  const __m128 k255 = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
  __m128i q[4];
  for (int i = 0; i < 4; ++i) {
    __m128 v = px[i];
    // max(v, 0) keeps NaN out exactly like channel_byte: v > 0 ? v : 0.
    v = _mm_min_ps(_mm_max_ps(v, zero), one);
    v = _mm_add_ps(_mm_mul_ps(v, k255), half);
    q[i] = _mm_shuffle_epi32(_mm_cvttps_epi32(v), _MM_SHUFFLE(3, 0, 1, 2));  // r g b a -> b g r a
  }
  return _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3]));
}

inline __m128i units4(const Pixel* p) {
  const __m128 px[4] = {_mm_loadu_ps(&p[0].r), _mm_loadu_ps(&p[1].r), _mm_loadu_ps(&p[2].r), _mm_loadu_ps(&p[3].r)};
  return units4(px);
}
#endif

// The reveal's blend p + (q − p) × w of n pixels (q null: of transparent pixels), converted
// straight to units into dst, stored plainly: the blended pixels never go through memory.
void blend_convert_run(const Pixel* p, const Pixel* q, float w, uint32_t* dst, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128 wv = _mm_set1_ps(w), zero = _mm_setzero_ps();
  for (; i + 4 <= n; i += 4) {
    __m128 px[4];
    for (int k = 0; k < 4; ++k) {
      const __m128 pv = _mm_loadu_ps(&p[i + k].r);
      const __m128 qv = q ? _mm_loadu_ps(&q[i + k].r) : zero;
      px[k] = _mm_add_ps(pv, _mm_mul_ps(_mm_sub_ps(qv, pv), wv));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), units4(px));
  }
#endif
  for (; i < n; ++i) {
    const Pixel& a = p[i];
    const Pixel b = q ? q[i] : Pixel{0.0f, 0.0f, 0.0f, 0.0f};
    dst[i] = pixel_unit(Pixel{a.r + (b.r - a.r) * w, a.g + (b.g - a.g) * w, a.b + (b.b - a.b) * w, a.a + (b.a - a.a) * w});
  }
}

// Converts n pixels. Whole frames go out with non-temporal stores: the window takes the bytes from
// memory, and streaming past the cache keeps the canvas there. The caller fences once at the end
// of its pass (stream_fence), not per run: a fence waits for every pending streamed line. Without
// `Stream` the units are stored plainly, for a row put together in a buffer first.
template <bool Stream = true>
void convert_run(const Pixel* src, uint32_t* dst, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  while (i < n && (reinterpret_cast<uintptr_t>(dst + i) & 15u) != 0) {
    dst[i] = pixel_unit(src[i]);
    ++i;
  }
  for (; i + 4 <= n; i += 4) {
    if constexpr (Stream)
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), units4(src + i));
    else
      _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), units4(src + i));
  }
#endif
  for (; i < n; ++i) dst[i] = pixel_unit(src[i]);
}

// T then bytes for a run that maps straight onto a source run: alpha × pixel, converted.
template <bool Stream = true>
void convert_run_alpha(const Pixel* src, uint32_t* dst, size_t n, float alpha) {
  size_t i = 0;
#if defined(__SSE2__)
  alignas(16) Pixel tmp[4];
  const __m128 av = _mm_set1_ps(alpha);
  auto scaled = [&](const Pixel* p) {
    for (int k = 0; k < 4; ++k) _mm_store_ps(&tmp[k].r, _mm_mul_ps(av, _mm_loadu_ps(&p[k].r)));
    return units4(tmp);
  };
  while (i < n && (reinterpret_cast<uintptr_t>(dst + i) & 15u) != 0) {
    const Pixel& p = src[i];
    dst[i] = pixel_unit(Pixel{alpha * p.r, alpha * p.g, alpha * p.b, alpha * p.a});
    ++i;
  }
  for (; i + 4 <= n; i += 4) {
    if constexpr (Stream)
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), scaled(src + i));
    else
      _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), scaled(src + i));
  }
#endif
  for (; i < n; ++i) {
    const Pixel& p = src[i];
    dst[i] = pixel_unit(Pixel{alpha * p.r, alpha * p.g, alpha * p.b, alpha * p.a});
  }
}

// n units copied out with non-temporal stores, like convert_run's.
void stream_units(const uint32_t* src, uint32_t* dst, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  while (i < n && (reinterpret_cast<uintptr_t>(dst + i) & 15u) != 0) {
    dst[i] = src[i];
    ++i;
  }
  for (; i + 4 <= n; i += 4)
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
#endif
  for (; i < n; ++i) dst[i] = src[i];
}

inline void stream_fence() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

thread_local std::vector<uint32_t> tl_units;  // a row of units put together before it goes out
thread_local std::vector<Pixel> tl_backing_row;  // a backing's pixels of a row, when they are asked for

// The segments of a canvas's array, when they describe its rows and some hold one colour: then
// output converts a held segment's colour once instead of its pixels. The lock keeps another
// reader from writing the segments out meanwhile.
class HeldRows {
 public:
  HeldRows() = default;
  explicit HeldRows(const Canvas& c) {
    const RowSpans* sp = c.pixels.spans();
    if (!sp || sp->width != c.width || sp->height != c.height || c.pixels.size() != c.pixel_count()) return;
    if (sp->held.load(std::memory_order_acquire) == 0) return;
    lock_ = std::unique_lock<std::mutex>(sp->lock);
    if (sp->held.load(std::memory_order_relaxed) == 0) return;
    sp_ = sp;
    raw_ = c.pixels.raw();
    tl_units.resize(sp->width);
    if (sp->backing) tl_backing_row.resize(sp->width);
    if (const Backing* b = sp->backing.get()) {
      // A backdrop is the same under every page: its units are worked out once, by the first frame.
      std::call_once(b->units_once, [b] {
        b->units.resize(static_cast<size_t>(b->width) * b->height);
        std::vector<Pixel> row(b->width);
        for (uint32_t j = 0; j < b->height; ++j) {
          b->row(j, 0, b->width, row.data());
          convert_run<false>(row.data(), b->units.data() + static_cast<size_t>(j) * b->width, b->width);
        }
      });
      backing_units_ = b->units.data();
    }
  }
  explicit operator bool() const { return sp_ != nullptr; }
  static uint32_t unit_of(const Pixel& c, const float* alpha) {
    return pixel_unit(alpha ? Pixel{*alpha * c.r, *alpha * c.g, *alpha * c.b, *alpha * c.a} : c);
  }
  bool row_has_held(uint32_t j) const { return sp_->row_held[j] != 0; }

  // Row j converted into dst (alpha multiplied in when `alpha` is set), segment by segment. A row
  // with held segments is put together in a buffer and streamed out whole: held and written runs
  // meet inside cache lines, and streaming each run by itself would send those lines out in parts.
  void convert_row(uint32_t j, uint32_t* dst, const float* alpha) const { convert_part(j, 0, sp_->width, dst, alpha); }
  // The same for columns [x0, x1) of row j, into dst from column x0 on.
  void convert_part(uint32_t j, uint32_t x0, uint32_t x1, uint32_t* dst, const float* alpha) const {
    const Pixel* row = raw_ + static_cast<size_t>(j) * sp_->width;
    if (x0 >= x1) return;
    if (sp_->row_held[j] == 0) {
      if (alpha)
        convert_run_alpha(row + x0, dst, x1 - x0, *alpha);
      else
        convert_run(row + x0, dst, x1 - x0);
      return;
    }
    uint32_t* buf = tl_units.data();
    uint32_t flat = x0;  // start of the pending written columns
    const uint32_t s0 = x0 / RowSpans::kSpan, s1 = (x1 - 1) / RowSpans::kSpan + 1;
    // Neighbouring held segments mostly share their colour: its unit is worked out once.
    Pixel last = sp_->colour[sp_->index(j, s0)];
    uint32_t unit = unit_of(last, alpha);
    for (uint32_t s = s0; s < s1;) {
      const size_t k = sp_->index(j, s);
      if (sp_->is_held[k] == RowSpans::kLoose) {
        ++s;
        continue;
      }
      const uint32_t a = std::max(x0, sp_->begin_of(s));
      if (a > flat) convert_ahead(j, row, flat, a, buf, alpha);
      uint32_t e = s + 1;
      if (sp_->is_held[k] == RowSpans::kBacked) {
        while (e < s1 && sp_->is_held[k + (e - s)] == RowSpans::kBacked) ++e;
        const uint32_t b = std::min(x1, sp_->end_of(e - 1));
        if (alpha) {
          Pixel* under = tl_backing_row.data();
          sp_->backing_pixels(j, a, b, under + a);
          convert_run_alpha<false>(under + a, buf + a, b - a, *alpha);
        } else
          std::memcpy(buf + a, backing_units_ + static_cast<size_t>(j) * sp_->width + a, (b - a) * sizeof(uint32_t));
        flat = b;
        s = e;
        continue;
      }
      const Pixel& c = sp_->colour[k];
      if (std::memcmp(&c, &last, sizeof c) != 0) last = c, unit = unit_of(c, alpha);
      while (e < s1 && sp_->is_held[k + (e - s)] == RowSpans::kHeld && std::memcmp(&sp_->colour[k + (e - s)], &c, sizeof c) == 0) ++e;
      const uint32_t b = std::min(x1, sp_->end_of(e - 1));
      std::fill(buf + a, buf + b, unit);
      flat = b;
      s = e;
    }
    if (x1 > flat) convert_ahead(j, row, flat, x1, buf, alpha);
    stream_units(buf + x0, dst, x1 - x0);
  }
  // Converts written columns [a, b) of row j into the row buffer and asks for the same columns a
  // few rows on: written segments lie scattered where the hardware's prefetch does not look, but
  // edges run down the page, so the rows below mostly have theirs in the same columns.
  void convert_ahead(uint32_t j, const Pixel* row, uint32_t a, uint32_t b, uint32_t* buf, const float* alpha) const {
#if defined(__GNUC__)
    constexpr uint32_t kAhead = 3;
    if (j + kAhead < sp_->height) {
      const char* p = reinterpret_cast<const char*>(row + static_cast<size_t>(kAhead) * sp_->width + a);
      const char* e = reinterpret_cast<const char*>(row + static_cast<size_t>(kAhead) * sp_->width + b);
      for (; p < e; p += 64) __builtin_prefetch(p);
    }
#endif
    if (alpha)
      convert_run_alpha<false>(row + a, buf + a, b - a, *alpha);
    else
      convert_run<false>(row + a, buf + a, b - a);
  }
  // Row j as pixels into out (width of them).
  void copy_row(uint32_t j, Pixel* out) const { copy_part(j, 0, sp_->width, out); }
  // Columns [x0, x1) of row j as pixels into out, from column x0 on.
  void copy_part(uint32_t j, uint32_t x0, uint32_t x1, Pixel* out) const {
    const Pixel* row = raw_ + static_cast<size_t>(j) * sp_->width;
    if (x0 >= x1) return;
    const uint32_t s1 = (x1 - 1) / RowSpans::kSpan;
    for (uint32_t s = x0 / RowSpans::kSpan; s <= s1; ++s) {
      const uint32_t a = std::max(x0, sp_->begin_of(s)), b = std::min(x1, sp_->end_of(s));
      const size_t k = sp_->index(j, s);
      Pixel* o = out + (a - x0);
      if (sp_->is_held[k] == RowSpans::kHeld) {
        for (uint32_t i = a; i < b; ++i) *o++ = sp_->colour[k];
      } else if (sp_->is_held[k] == RowSpans::kBacked) {
        sp_->backing_pixels(j, a, b, o);
      } else {
        std::memcpy(static_cast<void*>(o), row + a, (b - a) * sizeof(Pixel));
      }
    }
  }

 private:
  const RowSpans* sp_ = nullptr;
  const Pixel* raw_ = nullptr;
  const uint32_t* backing_units_ = nullptr;
  std::unique_lock<std::mutex> lock_;
};

// ---- composed picture C ----

bool patches_sorted(const std::vector<Patch>& patches) {
  for (size_t i = 1; i < patches.size(); ++i)
    if (patches[i].index < patches[i - 1].index) return false;
  return true;
}

// C: the canvas pixels, or a per-thread copy with the patches applied (later ones win).
const Pixel* composed_c(const Canvas& c, std::vector<Pixel>& scratch) {
  if (c.patches.empty()) return c.data();
  const size_t n = c.pixel_count();
  scratch.resize(n);
  if (n) std::memcpy(static_cast<void*>(scratch.data()), c.data(), n * sizeof(Pixel));
  for (const Patch& p : c.patches)
    if (p.index < n) scratch[p.index] = p.pixel;
  return scratch.data();
}

const Pixel* previous_of(const Canvas& c) {
  if (!c.previous || c.previous->size() != c.pixel_count() || c.pixel_count() == 0) return nullptr;
  return c.previous->data();
}

// ---- the reveal R ----

struct RevealRow {
  bool plain = true;  // the whole row is C
  float fy = 0, top = 0, cyf = 0;
  size_t row_base = 0;  // columns × cy
};

// Where row y stands in the reveal's cells (plain: no cell row covers it, R = C).
RevealRow reveal_row(const Reveal& v, size_t cells, int y) {
  RevealRow r;
  r.fy = static_cast<float>(y);
  r.cyf = std::floor((r.fy - v.y0 + 1.0f) / v.row_pitch);
  if (!(r.cyf >= 0.0f) || !(r.cyf < 4.0e9f)) return r;
  if (r.fy < v.y0 - 1.0f) return r;
  r.top = r.cyf * v.row_pitch + v.y0;
  if (r.fy >= r.top + v.row_pitch) return r;
  const size_t cy = static_cast<size_t>(r.cyf);
  if (v.columns == 0 || cy > cells / v.columns) return r;
  r.row_base = v.columns * cy;
  if (r.row_base >= cells) return r;
  r.plain = false;
  return r;
}

// What the reveal needs per column and per cell, computed once per frame: the cell column of each
// pixel column depends on x alone, the shift on the cell alone. Same float expressions as the
// per-pixel formula, only evaluated fewer times.
struct RevealTables {
  std::vector<int> col_cx;      // cell column, or −1 when the column shows C
  std::vector<uint8_t> col_gap; // the column lies in the gap right of its cell
  std::vector<float> shift;     // per cell: round((1 − W) × 12), NaN when unusable
  struct Segment {
    int xa, xb, cx;
    bool gap;
  };
  std::vector<Segment> segments;  // runs of columns with the same cell column and gap flag
};

struct RevealSource {
  // C and P, each as rows: row y of C is C + (y − c_row0) × c_stride − c_col0, valid in the rows and
  // columns the source holds (the whole picture, or the part a reveal reads: see RevealPictures).
  const Pixel* C = nullptr;
  const Pixel* P = nullptr;  // null: no reveal applies, R = C
  size_t c_stride = 0, p_stride = 0;
  int64_t c_row0 = 0, c_col0 = 0, p_row0 = 0, p_col0 = 0;
  const Reveal* rv = nullptr;
  const RevealTables* tab = nullptr;
  uint32_t W = 0, H = 0;
  size_t cells = 0;

  const Pixel* c_at(int64_t y, int64_t x) const {
    return C + static_cast<size_t>(y - c_row0) * c_stride + static_cast<size_t>(x - c_col0);
  }
  const Pixel* p_at(int64_t y, int64_t x) const {
    return P + static_cast<size_t>(y - p_row0) * p_stride + static_cast<size_t>(x - p_col0);
  }

  RevealRow row(int y) const {
    if (!P) return RevealRow{};
    return reveal_row(*rv, cells, y);
  }

  Pixel at(const RevealRow& r, int x, int y) const {
    if (r.plain) return *c_at(y, x);
    const int cx = tab->col_cx[static_cast<size_t>(x)];
    if (cx < 0) return *c_at(y, x);
    const size_t n = static_cast<size_t>(cx) + r.row_base;
    if (n >= cells) return *c_at(y, x);
    const Pixel p = *p_at(y, x);
    const float s = tab->shift[n];
    if (!(std::fabs(s) <= 1.0e6f)) return p;
    const Reveal& v = *rv;
    const float fyp = r.fy - s;
    if (fyp < r.top - 1.0f || fyp >= r.top + v.cell_h + 1.0f || tab->col_gap[static_cast<size_t>(x)]) return p;
    const float w = v.progress[n];
    const long yp = static_cast<long>(y) - static_cast<long>(s);
    Pixel q{};
    if (yp >= 0 && yp < static_cast<long>(H)) q = *c_at(yp, x);
    return Pixel{p.r + (q.r - p.r) * w, p.g + (q.g - p.g) * w, p.b + (q.b - p.b) * w, p.a + (q.a - p.a) * w};
  }

  // R for columns [x0, x1) of row y, segment by segment: within one cell and row every pixel takes
  // the same branch of `at`, so whole segments come straight from C or P, or are blended at once
  // into `scratch` (indexed from x0), with the same arithmetic per pixel. emit(a, b, pixels) gets
  // the pixels of columns [a, b); plain(a, b) is told of columns where R is C itself.
  template <class Emit, class Plain>
  void row_segments(int y, int x0, int x1, Pixel* scratch, const Emit& emit, const Plain& plain) const {
    row_segments_blending(y, x0, x1, emit, plain, [&](int a, int b, const Pixel* pp, const Pixel* qp, float w) {
      const float* pf = &pp->r;
      const float* qf = qp ? &qp->r : nullptr;
      Pixel* o = scratch + (a - x0);
      float* of = &o->r;
      const size_t len = static_cast<size_t>(b - a);
      if (qf) {
        for (size_t k = 0; k < 4 * len; ++k) of[k] = pf[k] + (qf[k] - pf[k]) * w;
      } else {
        for (size_t k = 0; k < 4 * len; ++k) of[k] = pf[k] + (0.0f - pf[k]) * w;
      }
      emit(a, b, o);
    });
  }
  // The same with the blended runs handed over unblended: blend(a, b, p, q, w) gets columns
  // [a, b) of P, of C (null: transparent) and the strength w of p + (q − p) × w.
  template <class Emit, class Plain, class Blend>
  void row_segments_blending(int y, int x0, int x1, const Emit& emit, const Plain& plain, const Blend& blend) const {
    const RevealRow r = row(y);
    if (r.plain) {
      plain(x0, x1);
      return;
    }
    const Reveal& v = *rv;
    for (const RevealTables::Segment& sg : tab->segments) {
      if (sg.xb <= x0) continue;
      if (sg.xa >= x1) break;
      const int a = std::max(sg.xa, x0), b = std::min(sg.xb, x1);
      const size_t n = sg.cx < 0 ? cells : static_cast<size_t>(sg.cx) + r.row_base;
      if (n >= cells) {
        plain(a, b);
        continue;
      }
      const float s = tab->shift[n];
      const float fyp = r.fy - s;
      if (!(std::fabs(s) <= 1.0e6f) || fyp < r.top - 1.0f || fyp >= r.top + v.cell_h + 1.0f || sg.gap) {
        emit(a, b, p_at(y, a));
        continue;
      }
      const float w = v.progress[n];
      const long yp = static_cast<long>(y) - static_cast<long>(s);
      const bool inside = yp >= 0 && yp < static_cast<long>(H);
      blend(a, b, p_at(y, a), inside ? c_at(yp, a) : nullptr, w);
    }
  }
  template <class Emit>
  void row_segments(int y, int x0, int x1, Pixel* scratch, const Emit& emit) const {
    row_segments(y, x0, x1, scratch, emit, [&](int a, int b) { emit(a, b, c_at(y, a)); });
  }

  void row_span(int y, int x0, int x1, Pixel* out) const {
    row_segments(y, x0, x1, out, [&](int a, int b, const Pixel* src) {
      Pixel* dst = out + (a - x0);
      if (src != dst) std::memcpy(static_cast<void*>(dst), src, static_cast<size_t>(b - a) * sizeof(Pixel));
    });
  }
};

void build_reveal_tables(const Canvas& c, RevealTables& t) {
  const Reveal& v = *c.reveal;
  const float pitch = v.cell_w + v.column_gap;
  t.col_cx.resize(c.width);
  t.col_gap.resize(c.width);
  for (uint32_t x = 0; x < c.width; ++x) {
    const float fx = static_cast<float>(x);
    const float cxf = std::floor((fx - v.x0 + 1.0f) / pitch);
    const bool shows_c = !(cxf >= 0.0f) || fx < v.x0 - 1.0f || !(cxf < static_cast<float>(v.columns)) ||
                         static_cast<size_t>(cxf) >= v.columns || cxf > 2.0e9f;
    t.col_cx[x] = shows_c ? -1 : static_cast<int>(cxf);
    t.col_gap[x] = !shows_c && fx >= v.x0 + pitch * cxf + v.cell_w + 1.0f;
  }
  t.shift.resize(v.progress.size());
  for (size_t n = 0; n < v.progress.size(); ++n) t.shift[n] = std::round((1.0f - v.progress[n]) * 12.0f);
  t.segments.clear();
  for (uint32_t x = 0; x < c.width; ++x) {
    const int cx = t.col_cx[x];
    const bool gap = t.col_gap[x] != 0;
    if (t.segments.empty() || t.segments.back().cx != cx || t.segments.back().gap != gap)
      t.segments.push_back(RevealTables::Segment{static_cast<int>(x), static_cast<int>(x) + 1, cx, gap});
    else
      t.segments.back().xb = static_cast<int>(x) + 1;
  }
}

RevealSource reveal_source(const Canvas& c, const Pixel* C, RevealTables& tables) {
  RevealSource s;
  s.C = C;
  s.W = c.width;
  s.H = c.height;
  s.c_stride = s.p_stride = c.width;
  if (c.reveal) {
    s.P = previous_of(c);
    s.rv = &*c.reveal;
    s.cells = c.reveal->progress.size();
    if (s.P) {
      build_reveal_tables(c, tables);
      s.tab = &tables;
    }
  }
  return s;
}

// ---- the transform T, pixel by pixel over a range of the frame ----

// The source column of each frame column (−1: outside, transparent). sx depends on x alone, so
// the formula is evaluated once per column and frame rather than once per pixel.
struct ColumnMap {
  std::vector<int> col;
  int shift = 0;         // when contiguous: source column = x + shift over [xa, xb)
  bool contiguous = false;
  int xa = 0, xb = 0;
};

struct TransformSource {
  RevealSource R;
  bool has_t = false;
  float alpha = 1, ox = 0, oy = 0, scale = 1, hw = 0, hh = 0;
  const ColumnMap* map = nullptr;  // with a transform

  // The source row of frame row y, or −1 when it falls outside.
  int source_row(int y) const {
    const float q = static_cast<float>(y) - oy - hh;
    const float sy = (scale == 1.0f ? q : q / scale) + hh;
    return sy >= 0.0f && sy < static_cast<float>(R.H) ? static_cast<int>(sy) : -1;
  }

  // Writes T for frame pixels [begin, end) of one row into out.
  void span_row(int y, int x0, int x1, Pixel* out) const {
    if (!has_t) {
      if (R.P) {
        R.row_span(y, x0, x1, out);
      } else {
        std::memcpy(static_cast<void*>(out), R.c_at(y, x0),
                    static_cast<size_t>(x1 - x0) * sizeof(Pixel));
      }
      return;
    }
    const int syi = source_row(y);
    if (syi < 0) {
      for (int x = x0; x < x1; ++x) *out++ = Pixel{};
      return;
    }
    const RevealRow rr = R.row(syi);
    const int* col = map->col.data();
    for (int x = x0; x < x1; ++x) {
      const int sx = col[x];
      if (sx >= 0) {
        const Pixel v = R.at(rr, sx, syi);
        *out++ = Pixel{alpha * v.r, alpha * v.g, alpha * v.b, alpha * v.a};
      } else {
        *out++ = Pixel{};
      }
    }
  }
};

void build_column_map(const Canvas& c, ColumnMap& m) {
  const Transform& t = *c.transform;
  const uint32_t W = c.width;
  const float hw = static_cast<float>(W) / 2.0f, fw = static_cast<float>(W);
  m.col.resize(W);
  m.xa = -1;
  m.xb = -1;
  bool contiguous = true;
  for (uint32_t x = 0; x < W; ++x) {
    const float q = static_cast<float>(x) - t.offset_x - hw;
    const float sx = (t.scale == 1.0f ? q : q / t.scale) + hw;
    const int v = sx >= 0.0f && sx < fw ? static_cast<int>(sx) : -1;
    m.col[x] = v;
    if (v >= 0) {
      if (m.xa < 0) {
        m.xa = static_cast<int>(x);
        m.shift = v - static_cast<int>(x);
      } else if (m.xb != static_cast<int>(x) || v - static_cast<int>(x) != m.shift) {
        contiguous = false;
      }
      m.xb = static_cast<int>(x) + 1;
    }
  }
  if (m.xa < 0) m.xa = m.xb = 0;
  m.contiguous = contiguous;
}

TransformSource transform_source(const Canvas& c, const Pixel* C, ColumnMap& map, RevealTables& tables) {
  TransformSource t;
  t.R = reveal_source(c, C, tables);
  if (c.transform) {
    t.has_t = true;
    t.alpha = c.transform->alpha;
    t.ox = c.transform->offset_x;
    t.oy = c.transform->offset_y;
    t.scale = c.transform->scale;
    t.hw = static_cast<float>(c.width) / 2.0f;
    t.hh = static_cast<float>(c.height) / 2.0f;
    build_column_map(c, map);
    t.map = &map;
  }
  return t;
}

void zero_run(uint32_t* dst, size_t n) { std::memset(dst, 0, n * sizeof(uint32_t)); }

// One worker's chunk of frame pixels [begin, end): T and the conversion fused.
void convert_chunk(const TransformSource& t, size_t begin, size_t end, uint32_t* out) {
  if (!t.has_t && !t.R.P) {
    convert_run(t.R.C + begin, out + begin, end - begin);
    stream_fence();
    return;
  }
  constexpr int kBlock = 256;
  alignas(64) Pixel buf[kBlock];
  const uint32_t W = t.R.W;
  size_t i = begin;
  while (i < end) {
    const int y = static_cast<int>(i / W);
    const int x0 = static_cast<int>(i % W);
    const size_t row_end = std::min(end, static_cast<size_t>(y + 1) * W);
    const int x1 = x0 + static_cast<int>(row_end - i);
    uint32_t* orow = out + static_cast<size_t>(y) * W;
    const int syi = t.has_t ? t.source_row(y) : 0;
    if (t.has_t && syi < 0) {
      zero_run(orow + x0, static_cast<size_t>(x1 - x0));
    } else if (t.has_t && !t.R.P && t.map->contiguous) {
      // A whole-pixel shift of the source row: zeros, one straight run, zeros.
      const int a = std::clamp(t.map->xa, x0, x1), b = std::clamp(t.map->xb, a, x1);
      zero_run(orow + x0, static_cast<size_t>(a - x0));
      const Pixel* srow = t.R.C + static_cast<size_t>(syi) * W;
      convert_run_alpha(srow + a + t.map->shift, orow + a, static_cast<size_t>(b - a), t.alpha);
      zero_run(orow + b, static_cast<size_t>(x1 - b));
    } else {
      for (int x = x0; x < x1; x += kBlock) {
        const int e = std::min(x1, x + kBlock);
        t.span_row(y, x, e, buf);
        convert_run(buf, orow + x, static_cast<size_t>(e - x));
      }
    }
    i = row_end;
  }
  stream_fence();
}

thread_local std::vector<Pixel> tl_composed;
thread_local std::vector<Pixel> tl_row;
thread_local std::vector<Patch> tl_sorted;
thread_local std::vector<Pixel> tl_under;  // the target under a blended layer
thread_local ColumnMap tl_columns;
thread_local RevealTables tl_reveal;

// The parts of C and P a running reveal reads, as floats beside the pages: read from how the pages
// hold them (neither page is written out), once for as long as the same two pictures are revealed
// with cells in the same place. C's patches are put in per frame, after the rows the last frame's
// patches touched are read again. Only the cells' columns are held: R is C itself elsewhere, and
// callers take those columns from the page as it is held.
struct RevealPictures {
  uint64_t c_serial = 0, p_serial = 0;
  uint32_t W = 0, H = 0;
  int64_t x0 = 0, x1 = 0, cy0 = 0, cy1 = 0, py0 = 0, py1 = 0;
  std::vector<Pixel> c, p;
  std::vector<uint32_t> patched;  // rows of c that hold patches
};

thread_local RevealPictures tl_pictures;

// R over the reveal's parts of C and P (patches `pl`, in index order, put into C); P null when no
// reveal applies. Takes the pages' locks while it reads: call it before holding them (HeldRows).
RevealSource reveal_pictures(const Canvas& c, const std::vector<Patch>& pl, RevealTables& tables) {
  RevealSource s;
  s.W = c.width;
  s.H = c.height;
  const size_t n = c.pixel_count();
  if (!c.reveal || !c.previous || c.previous->size() != n || n == 0 || c.pixels.size() != n) return s;
  const Reveal& v = *c.reveal;
  const size_t cells = v.progress.size();
  build_reveal_tables(c, tables);
  // The cells' columns, the rows they cover (P's) and the rows their content rises from (C's).
  int64_t x0 = c.width, x1 = 0;
  for (uint32_t x = 0; x < c.width; ++x) {
    if (tables.col_cx[x] < 0) continue;
    x0 = std::min<int64_t>(x0, x);
    x1 = x + 1;
  }
  int64_t py0 = c.height, py1 = 0, cy0 = c.height, cy1 = 0;
  const float fh = static_cast<float>(c.height);
  for (uint32_t y = 0; y < c.height; ++y) {
    const RevealRow r = reveal_row(v, cells, static_cast<int>(y));
    if (r.plain) continue;
    py0 = std::min<int64_t>(py0, y);
    py1 = y + 1;
    // A row reads C within [top − 1, top + cell_h + 1) (a row more either side for rounding).
    const float lo = std::floor(r.top - 2.0f), hi = std::ceil(r.top + v.cell_h + 2.0f);
    const int64_t a = lo > 0.0f ? (lo < fh ? static_cast<int64_t>(lo) : c.height) : 0;
    const int64_t b = hi > 0.0f ? (hi < fh ? static_cast<int64_t>(hi) : c.height) : 0;
    cy0 = std::min({cy0, a, static_cast<int64_t>(y)});
    cy1 = std::max({cy1, b, static_cast<int64_t>(y) + 1});
  }
  if (x0 >= x1 || py0 >= py1) return s;
  RevealPictures& rp = tl_pictures;
  const size_t w = static_cast<size_t>(x1 - x0);
  const bool same = rp.c_serial == c.pixels.serial() && rp.p_serial == c.previous->serial() && rp.W == c.width &&
                    rp.H == c.height && rp.x0 == x0 && rp.x1 == x1 && rp.cy0 == cy0 && rp.cy1 == cy1 &&
                    rp.py0 == py0 && rp.py1 == py1;
  if (!same) {
    rp.c_serial = rp.p_serial = 0;  // unusable until read whole
    rp.W = c.width;
    rp.H = c.height;
    rp.x0 = x0, rp.x1 = x1, rp.cy0 = cy0, rp.cy1 = cy1, rp.py0 = py0, rp.py1 = py1;
    rp.c.resize(w * static_cast<size_t>(cy1 - cy0));
    rp.p.resize(w * static_cast<size_t>(py1 - py0));
    c.read_region(static_cast<uint32_t>(x0), static_cast<uint32_t>(cy0), static_cast<uint32_t>(x1),
                  static_cast<uint32_t>(cy1), rp.c.data(), w);
    Canvas prev;
    prev.width = c.width;
    prev.height = c.height;
    prev.pixels = *c.previous;
    prev.read_region(static_cast<uint32_t>(x0), static_cast<uint32_t>(py0), static_cast<uint32_t>(x1),
                     static_cast<uint32_t>(py1), rp.p.data(), w);
    rp.patched.clear();
    rp.c_serial = c.pixels.serial();
    rp.p_serial = c.previous->serial();
  }
  // Last frame's patches out, this frame's in.
  for (const uint32_t y : rp.patched)
    c.read_region(static_cast<uint32_t>(x0), y, static_cast<uint32_t>(x1), y + 1,
                  rp.c.data() + static_cast<size_t>(y - cy0) * w, w);
  rp.patched.clear();
  const size_t lo = static_cast<size_t>(cy0) * c.width, hi = static_cast<size_t>(cy1) * c.width;
  auto it = std::lower_bound(pl.begin(), pl.end(), lo, [](const Patch& q, size_t i) { return q.index < i; });
  for (; it != pl.end() && it->index < hi; ++it) {
    const size_t y = it->index / c.width, x = it->index % c.width;
    if (static_cast<int64_t>(x) < x0 || static_cast<int64_t>(x) >= x1) continue;
    if (rp.patched.empty() || rp.patched.back() != y) rp.patched.push_back(static_cast<uint32_t>(y));
    rp.c[(y - static_cast<size_t>(cy0)) * w + (x - static_cast<size_t>(x0))] = it->pixel;
  }
  s.C = rp.c.data();
  s.P = rp.p.data();
  s.c_stride = s.p_stride = w;
  s.c_row0 = cy0;
  s.p_row0 = py0;
  s.c_col0 = s.p_col0 = x0;
  s.rv = &v;
  s.cells = cells;
  s.tab = &tables;
  return s;
}

// The patches in index order, the later of equal indices last: the list itself when it is so.
const std::vector<Patch>& sorted_patches(const Canvas& c) {
  if (patches_sorted(c.patches)) return c.patches;
  tl_sorted = c.patches;
  std::stable_sort(tl_sorted.begin(), tl_sorted.end(), [](const Patch& a, const Patch& b) { return a.index < b.index; });
  return tl_sorted;
}


// The frame workers: a few threads started the first time a frame needs them and kept for the life
// of the process, parked on a condition variable between frames. Starting threads per frame would
// run every loaded module's thread attach under the loader lock each time, a hitch the game feels.
// Chunks are handed out by a counter that the calling thread draws from as well, so a frame is
// whole even when no worker could be started or none is free.
class FramePool {
 public:
  static FramePool& get() {
    // Never destroyed: parked workers must not be joined at exit, under the loader lock.
    static FramePool* pool = new FramePool();
    return *pool;
  }

  // Runs chunks 0 .. count − 1 of `t` over the frame `dst` and returns when every one is done.
  void run(const TransformSource& t, size_t pixels, size_t chunk, size_t count, uint32_t* dst) {
    std::lock_guard<std::mutex> one_frame(run_mutex_);  // frames from two threads take turns
    start_workers();
    Job job{&t, pixels, chunk, count, dst};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = &job;
      next_.store(0, std::memory_order_relaxed);
      ++generation_;
    }
    wake_.notify_all();
    work(job);
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = nullptr;  // workers that wake from now on find nothing to do
    idle_.wait(lock, [&] { return inside_ == 0; });
  }

  void set_limit(int n) { limit_.store(n, std::memory_order_relaxed); }
  unsigned started() const { return started_.load(std::memory_order_relaxed); }

 private:
  struct Job {
    const TransformSource* t;
    size_t pixels, chunk, count;
    uint32_t* dst;
  };

  void work(const Job& j) {
    for (size_t k = next_.fetch_add(1, std::memory_order_relaxed); k < j.count;
         k = next_.fetch_add(1, std::memory_order_relaxed)) {
      const size_t begin = k * j.chunk;
      if (begin < j.pixels) convert_chunk(*j.t, begin, std::min(j.pixels, begin + j.chunk), j.dst);
    }
  }

  void start_workers() {
    if (tried_) return;
    tried_ = true;
    const unsigned want = worker_count_for_pool();
    for (unsigned n = 0; n < want; ++n) {
      if (!start_one(n)) break;  // fewer workers: the calling thread takes their chunks
      started_.fetch_add(1, std::memory_order_relaxed);
    }
  }

  static unsigned worker_count_for_pool();

  bool start_one(unsigned index) {
    auto* arg = new (std::nothrow) WorkerArg{this, index};
    if (!arg) return false;
#if ACH_GFX_PTHREAD
    // Parked workers need little stack: the conversion keeps one 4 KiB block on it.
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
      delete arg;
      return false;
    }
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool ok = pthread_create(&thread, &attr, &worker_main, arg) == 0;
    pthread_attr_destroy(&attr);
    if (!ok) delete arg;
    return ok;
#else
    try {
      std::thread([arg] { worker_main(arg); }).detach();
      return true;
    } catch (...) {
      delete arg;
      return false;
    }
#endif
  }

  struct WorkerArg {
    FramePool* pool;
    unsigned index;
  };

  static void* worker_main(void* p) {
    const WorkerArg a = *static_cast<WorkerArg*>(p);
    delete static_cast<WorkerArg*>(p);
    a.pool->worker_loop(a.index);
    return nullptr;
  }

  void worker_loop(unsigned index) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return generation_ != seen; });
      seen = generation_;
      const int limit = limit_.load(std::memory_order_relaxed);
      if (!job_ || (limit >= 0 && index >= static_cast<unsigned>(limit))) continue;
      const Job* j = job_;
      ++inside_;
      lock.unlock();
      work(*j);
      lock.lock();
      if (--inside_ == 0) idle_.notify_all();
    }
  }

  std::mutex run_mutex_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  const Job* job_ = nullptr;  // the frame being composed, while its caller waits
  uint64_t generation_ = 0;
  int inside_ = 0;  // workers inside the current job
  std::atomic<size_t> next_{0};
  std::atomic<int> limit_{-1};
  std::atomic<unsigned> started_{0};
  bool tried_ = false;  // under run_mutex_: the pool is started once
};

}  // namespace

namespace frame_detail {

unsigned worker_count() {
  const unsigned n = std::thread::hardware_concurrency();
  if (n == 0) return 1;
  return n < 8 ? n : 8;
}

}  // namespace frame_detail

namespace {
// The calling thread composes too, so the pool holds one thread fewer than the frame's lanes.
unsigned FramePool::worker_count_for_pool() { return frame_detail::worker_count() - 1; }
}  // namespace

namespace frame_detail {

bool compose_plain(const Canvas& c, std::vector<uint32_t>& out) {
  if (c.reveal || c.transform) return false;
  const size_t n = c.pixel_count();
  out.resize(n);
  if (n == 0) return true;
  if (const HeldRows held{c}) {
    for (uint32_t j = 0; j < c.height; ++j)
      held.convert_row(j, out.data() + static_cast<size_t>(j) * c.width, nullptr);
  } else {
    convert_run(c.data(), out.data(), n);
  }
  stream_fence();
  for (const Patch& p : c.patches)
    if (p.index < n) out[p.index] = pixel_unit(p.pixel);
  return true;
}

bool compose_rows(const Canvas& c, std::vector<uint32_t>& out) {
  int64_t oy = 0;
  float alpha = 1.0f;
  if (c.transform) {
    const Transform& t = *c.transform;
    if (t.offset_x != 0.0f || t.scale != 1.0f || !(t.offset_y >= 0.0f) || t.offset_y != std::floor(t.offset_y))
      return false;
    oy = t.offset_y < 1.0e9f ? static_cast<int64_t>(t.offset_y) : int64_t{1} << 40;
    alpha = t.alpha;
  }
  if (c.reveal && !c.previous) return false;
  const uint32_t W = c.width, H = c.height;
  const size_t n = c.pixel_count();
  out.resize(n);
  if (n == 0) return true;
  const int64_t zero_rows = std::min<int64_t>(oy, H);
  if (zero_rows > 0) std::memset(out.data(), 0, static_cast<size_t>(zero_rows) * W * sizeof(uint32_t));
  const bool has_alpha = c.transform.has_value();
  std::vector<Pixel>& row = tl_row;
  row.resize(2 * static_cast<size_t>(W));

  // Patches of a row come from a cursor over the list in index order; a list appended out of order
  // is put in order first, keeping the later of equal indices last.
  const std::vector<Patch>& pl = sorted_patches(c);
  // A reveal reads its parts of C and P beside the pages; every other pixel is read where it lies,
  // held segments as their colour, as without a reveal.
  const RevealSource R = reveal_pictures(c, pl, tl_reveal);
  const HeldRows held{c};
  const Pixel* C = held ? c.pixels.raw() : c.data();
  size_t cursor = 0;
  // Columns [a, b) of row r of C, its patches in, converted into dst from column a on.
  auto plain_part = [&](uint32_t r, int a, int b, uint32_t* d) {
    const size_t row_begin = static_cast<size_t>(r) * W;
    auto it = std::lower_bound(pl.begin(), pl.end(), row_begin + a, [](const Patch& q, size_t i) { return q.index < i; });
    const bool patched = it != pl.end() && it->index < row_begin + b;
    const size_t len = static_cast<size_t>(b - a);
    if (!patched && held && held.row_has_held(r)) {
      held.convert_part(r, static_cast<uint32_t>(a), static_cast<uint32_t>(b), d, has_alpha ? &alpha : nullptr);
      return;
    }
    const Pixel* px = C + row_begin + a;
    if (patched) {
      if (held && held.row_has_held(r))
        held.copy_part(r, static_cast<uint32_t>(a), static_cast<uint32_t>(b), row.data());
      else
        std::memcpy(static_cast<void*>(row.data()), px, len * sizeof(Pixel));
      for (; it != pl.end() && it->index < row_begin + b; ++it) row[it->index - row_begin - a] = it->pixel;
      px = row.data();
    }
    if (has_alpha)
      convert_run_alpha(px, d, len, alpha);
    else
      convert_run(px, d, len);
  };

  for (uint32_t r = 0; r < H; ++r) {
    const int64_t dst_row = static_cast<int64_t>(r) + oy;
    if (dst_row >= static_cast<int64_t>(H)) break;
    const size_t row_begin = static_cast<size_t>(r) * W, row_end = row_begin + W;
    uint32_t* dst = out.data() + static_cast<size_t>(dst_row) * W;
    const Pixel* src = C + row_begin;
    bool copied = false;
    if (R.P && !R.row(static_cast<int>(r)).plain) {
      // Each segment converted from where it lies: C, P or their blend (in the row buffer's end
      // half: the front half serves the plain parts).
      Pixel* blend = row.data() + W;
      R.row_segments(static_cast<int>(r), 0, static_cast<int>(W), blend,
                     [&](int a, int b, const Pixel* px) {
                       if (has_alpha)
                         convert_run_alpha(px, dst + a, static_cast<size_t>(b - a), alpha);
                       else
                         convert_run(px, dst + a, static_cast<size_t>(b - a));
                     },
                     [&](int a, int b) { plain_part(r, a, b, dst + a); });
      continue;
    }
    {
      while (cursor < pl.size() && pl[cursor].index < row_begin) ++cursor;
      const bool row_held = held && held.row_has_held(r);
      if (cursor < pl.size() && pl[cursor].index < row_end) {
        if (row_held)
          held.copy_row(r, row.data());
        else
          std::memcpy(static_cast<void*>(row.data()), src, W * sizeof(Pixel));
        for (; cursor < pl.size() && pl[cursor].index < row_end; ++cursor)
          row[pl[cursor].index - row_begin] = pl[cursor].pixel;
        copied = true;
      } else if (row_held) {
        if (has_alpha)
          held.convert_row(r, dst, &alpha);
        else
          held.convert_row(r, dst, nullptr);
        continue;
      }
    }
    if (has_alpha)
      convert_run_alpha(copied ? row.data() : src, dst, W, alpha);
    else
      convert_run(copied ? row.data() : src, dst, W);
  }
  stream_fence();
  return true;
}

void compose_parallel(const Canvas& c, std::vector<uint32_t>& out, unsigned threads) {
  const size_t n = c.pixel_count();
  out.resize(n);
  if (n == 0) return;
  const Pixel* C = composed_c(c, tl_composed);
  const TransformSource t = transform_source(c, C, tl_columns, tl_reveal);
  if (threads < 1) threads = 1;
  if (threads > 8) threads = 8;
  const size_t chunk = std::max<size_t>((n + threads - 1) / threads, 1);
  if (threads == 1) {
    convert_chunk(t, 0, n, out.data());
    return;
  }
  FramePool::get().run(t, n, chunk, (n + chunk - 1) / chunk, out.data());
}

void set_worker_limit(int n) { FramePool::get().set_limit(n); }

unsigned workers_started() { return FramePool::get().started(); }

}  // namespace frame_detail

bool compose_frame_region(const Canvas& c, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t* out,
                          size_t stride) {
  if (c.transform || (c.reveal && !c.previous) || c.pixels.size() != c.pixel_count()) return false;
  const uint32_t W = c.width, H = c.height;
  x1 = std::min(x1, W);
  y1 = std::min(y1, H);
  if (x0 >= x1 || y0 >= y1) return true;
  std::vector<Pixel>& row = tl_row;
  row.resize(W);
  // The pixels as they are held, then the patches (in index order, the later of equal ones last);
  // a reveal's rows from its parts of C and P, as compose_rows takes them.
  const std::vector<Patch>& pl = sorted_patches(c);
  const RevealSource R = reveal_pictures(c, pl, tl_reveal);
  auto plain_part = [&](uint32_t r, uint32_t a, uint32_t b, uint32_t* d) {
    c.read_region(a, r, b, r + 1, row.data(), b - a);
    const size_t ia = static_cast<size_t>(r) * W + a, ib = ia + (b - a);
    auto it = std::lower_bound(pl.begin(), pl.end(), ia, [](const Patch& p, size_t i) { return p.index < i; });
    for (; it != pl.end() && it->index < ib; ++it) row[it->index - ia] = it->pixel;
    convert_run<false>(row.data(), d, b - a);
  };
  for (uint32_t r = y0; r < y1; ++r) {
    uint32_t* dst = out + static_cast<size_t>(r - y0) * stride;
    if (R.P && !R.row(static_cast<int>(r)).plain) {
      R.row_segments_blending(
          static_cast<int>(r), static_cast<int>(x0), static_cast<int>(x1),
          [&](int a, int b, const Pixel* px) {
            convert_run<false>(px, dst + (a - static_cast<int>(x0)), static_cast<size_t>(b - a));
          },
          [&](int a, int b) {
            plain_part(r, static_cast<uint32_t>(a), static_cast<uint32_t>(b), dst + (a - static_cast<int>(x0)));
          },
          [&](int a, int b, const Pixel* p, const Pixel* q, float w) {
            blend_convert_run(p, q, w, dst + (a - static_cast<int>(x0)), static_cast<size_t>(b - a));
          });
    } else {
      plain_part(r, x0, x1, dst);
    }
  }
  return true;
}

void compose_frame_into(const Canvas& canvas, std::vector<uint32_t>& out) {
  if (canvas.pixels.size() != canvas.pixel_count()) {
    out.assign(canvas.pixel_count(), 0u);  // inconsistent sizes: a transparent frame, never a stray read
    return;
  }
  if (frame_detail::compose_plain(canvas, out)) return;
  if (frame_detail::compose_rows(canvas, out)) return;
  // Workers only pay off for offsets and scaling; a reveal without `previous` is the plain picture.
  const Transform* t = canvas.transform ? &*canvas.transform : nullptr;
  const bool moves = t && (t->offset_x != 0.0f || t->scale != 1.0f || !(t->offset_y >= 0.0f) ||
                           t->offset_y != std::floor(t->offset_y));
  frame_detail::compose_parallel(canvas, out, moves ? frame_detail::worker_count() : 1);
}

std::vector<uint32_t> compose_frame(const Canvas& canvas) {
  std::vector<uint32_t> out;
  compose_frame_into(canvas, out);
  return out;
}

void compose_pixels(const Canvas& canvas, std::vector<Pixel>& out) {
  const size_t n = canvas.pixel_count();
  out.resize(n);
  if (n == 0) return;
  if (canvas.pixels.size() != n) {
    std::fill(out.begin(), out.end(), Pixel{});
    return;
  }
  if (!canvas.reveal && !canvas.transform) {
    std::memcpy(static_cast<void*>(out.data()), canvas.data(), n * sizeof(Pixel));
    for (const Patch& p : canvas.patches)
      if (p.index < n) out[p.index] = p.pixel;
    return;
  }
  std::vector<Pixel> composed;
  ColumnMap map;
  RevealTables tables;
  const Pixel* C = composed_c(canvas, composed);
  const TransformSource t = transform_source(canvas, C, map, tables);
  for (uint32_t y = 0; y < canvas.height; ++y)
    t.span_row(static_cast<int>(y), 0, static_cast<int>(canvas.width), out.data() + static_cast<size_t>(y) * canvas.width);
}

void set_reveal(Canvas& canvas, std::vector<float> progress, size_t columns, float x0, float y0, float cell_w,
                float cell_h, float row_pitch, float column_gap) {
  bool any = false;
  for (float p : progress) any = any || p < 0.999f;
  if (!any) return;
  Reveal r;
  r.progress = std::move(progress);
  r.columns = columns;
  r.x0 = x0;
  r.y0 = y0;
  r.cell_w = cell_w;
  r.cell_h = cell_h;
  r.row_pitch = row_pitch;
  r.column_gap = column_gap;
  canvas.reveal = std::move(r);
}

Canvas capture_region(const Canvas& source, int x, int y, uint32_t w, uint32_t h) {
  Canvas out;
  out.width = w;
  out.height = h;
  out.pixels = PixelArray(static_cast<size_t>(w) * h);
  if (out.pixel_count() == 0) return out;
  const Pixel* src = previous_of(source);
  // Without a previous picture the region is read from the source's own pixels as they are held.
  const bool own = !src && source.pixels.size() == source.pixel_count() && source.pixel_count() != 0;
  Pixel* dst = out.write();
  const int64_t sw = source.width, sh = source.height;
  for (uint32_t j = 0; j < h; ++j) {
    Pixel* drow = dst + static_cast<size_t>(j) * w;
    const int64_t sy = static_cast<int64_t>(y) + j;
    const int64_t sx0 = std::max<int64_t>(x, 0), sx1 = std::min<int64_t>(static_cast<int64_t>(x) + w, sw);
    if (sy < 0 || sy >= sh || sx0 >= sx1 || !(src || own)) {
      std::fill(drow, drow + w, Pixel{});
      continue;
    }
    const size_t lead = static_cast<size_t>(sx0 - x), mid = static_cast<size_t>(sx1 - sx0);
    std::fill(drow, drow + lead, Pixel{});
    if (src) {
      std::memcpy(static_cast<void*>(drow + lead), src + static_cast<size_t>(sy * sw + sx0), mid * sizeof(Pixel));
    } else {
      source.read_region(static_cast<uint32_t>(sx0), static_cast<uint32_t>(sy), static_cast<uint32_t>(sx1),
                         static_cast<uint32_t>(sy + 1), drow + lead, w);
    }
    std::fill(drow + lead + mid, drow + w, Pixel{});
  }
  return out;
}

namespace {

template <class Emit>
void for_layer(const Canvas& target, const Canvas& layer, int x, int y, Emit emit) {
  const int64_t tw = target.width, th = target.height, lw = layer.width, lh = layer.height;
  const int64_t j0 = std::max<int64_t>(0, -static_cast<int64_t>(y)), j1 = std::min<int64_t>(lh, th - y);
  const int64_t i0 = std::max<int64_t>(0, -static_cast<int64_t>(x)), i1 = std::min<int64_t>(lw, tw - x);
  if (j0 >= j1 || i0 >= i1) return;
  if (layer.pixels.size() != layer.pixel_count() || target.pixels.size() != target.pixel_count()) return;
  const Pixel* v = layer.data();
  std::vector<Pixel> composed;
  if (layer.reveal || layer.transform || !layer.patches.empty()) {
    compose_pixels(layer, composed);
    v = composed.data();
  }
  size_t k = 0;  // the pixel's place in the covered rectangle, row by row
  for (int64_t j = j0; j < j1; ++j) {
    const size_t trow = static_cast<size_t>((y + j) * tw + x);
    const Pixel* lrow = v + static_cast<size_t>(j * lw);
    for (int64_t i = i0; i < i1; ++i) emit(trow + static_cast<size_t>(i), lrow[i], k++);
  }
}

}  // namespace

void stamp_layer(Canvas& target, const Canvas& layer, int x, int y) {
  const size_t need = target.patches.size() + layer.pixel_count();
  if (target.patches.capacity() < need) target.patches.reserve(std::max(need, 2 * target.patches.capacity()));
  for_layer(target, layer, x, y, [&](size_t idx, const Pixel& v, size_t) { target.patches.push_back(Patch{idx, v}); });
}

void blend_layer(Canvas& target, const Canvas& layer, int x, int y) {
  // Only the target's pixels under the layer are read, as they are held (a kept page stays so).
  const int64_t tw = target.width, th = target.height, lw = layer.width, lh = layer.height;
  const int64_t j0 = std::max<int64_t>(0, -static_cast<int64_t>(y)), j1 = std::min<int64_t>(lh, th - y);
  const int64_t i0 = std::max<int64_t>(0, -static_cast<int64_t>(x)), i1 = std::min<int64_t>(lw, tw - x);
  if (j0 >= j1 || i0 >= i1 || target.pixels.size() != target.pixel_count()) return;
  const size_t need = target.patches.size() + static_cast<size_t>((j1 - j0) * (i1 - i0));
  if (target.patches.capacity() < need) target.patches.reserve(std::max(need, 2 * target.patches.capacity()));
  std::vector<Pixel>& under = tl_under;
  under.resize(static_cast<size_t>((j1 - j0) * (i1 - i0)));
  target.read_region(static_cast<uint32_t>(x + i0), static_cast<uint32_t>(y + j0), static_cast<uint32_t>(x + i1),
                     static_cast<uint32_t>(y + j1), under.data(), static_cast<size_t>(i1 - i0));
  for_layer(target, layer, x, y, [&](size_t idx, const Pixel& v, size_t k) {
    if (!(v.a > 0.0f)) return;
    const Pixel& p = under[k];
    const float inv = 1.0f - v.a;
    target.patches.push_back(Patch{idx, Pixel{v.r + inv * p.r, v.g + inv * p.g, v.b + inv * p.b, v.a + inv * p.a}});
  });
}

void release_frame_scratch() {
  std::vector<Pixel>().swap(tl_composed);
  std::vector<Pixel>().swap(tl_row);
  std::vector<Patch>().swap(tl_sorted);
  std::vector<uint32_t>().swap(tl_units);
  std::vector<Pixel>().swap(tl_backing_row);
  std::vector<Pixel>().swap(tl_under);
  release_reveal_pictures();
}

void release_reveal_pictures() {
  RevealPictures& rp = tl_pictures;
  std::vector<Pixel>().swap(rp.c);
  std::vector<Pixel>().swap(rp.p);
  std::vector<uint32_t>().swap(rp.patched);
  rp.c_serial = rp.p_serial = 0;
}

}  // namespace ach
