#include "gfx/backdrop.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "base/cpu.h"
#include "gfx/row_spans.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif
#if defined(ACH_HAVE_VEX)
#include <immintrin.h>
#endif

namespace ach {
namespace {

struct BackdropSlots {
  struct Entry {
    int kind;
    uint32_t width, height;
    uint32_t scale_bits;
    Canvas canvas;
  };
  std::optional<Entry> cached;
  // What the pages stand on: the last backdrop asked for by backdrop_canvas, as a backing.
  struct Backed {
    int kind;
    uint32_t width, height;
    uint32_t scale_bits;
    std::shared_ptr<const Backing> backing;
  };
  std::optional<Backed> backed;
  PixelArray spare;
};

BackdropSlots& slots() {
  thread_local BackdropSlots s;
  return s;
}


// Per column, what every row of the backdrop shares: of the horizontal place Xc = (i / scale − 720) / 720,
// the two products the formula takes, Xc × Xc and 0.7 × Xc (the very operations a pixel would do,
// done once per column).
struct BackdropColumns {
  std::vector<float> xx, x7;
};

BackdropColumns backdrop_columns(uint32_t width, float scale) {
  BackdropColumns k;
  k.xx.resize(width);
  k.x7.resize(width);
  for (uint32_t i = 0; i < width; ++i) {
    const float X = static_cast<float>(i) / scale;
    const float Xc = (X - 720.0f) / 720.0f;
    k.xx[i] = Xc * Xc;
    k.x7[i] = 0.7f * Xc;
  }
  return k;
}

// What one row of the backdrop shares across its pixels.
struct BackdropRow {
  bool blue;
  float Yc, Yc2;
  float grey_r, grey_g, grey_b;
};

BackdropRow backdrop_row_of(int kind, float scale, uint32_t j) {
  BackdropRow r{};
  r.blue = kind == kBackdropBlue;
  const float Y = static_cast<float>(j) / scale;
  r.Yc = (Y - 405.0f) / 405.0f;
  if (!r.blue) {
    const float q = std::min(Y / 820.0f, 1.0f);
    r.grey_r = (34.0f - 16.0f * q) / 255.0f;
    r.grey_g = (34.0f - 15.0f * q) / 255.0f;
    r.grey_b = (34.0f - 16.0f * q) / 255.0f;
  }
  r.Yc2 = r.Yc * r.Yc;
  return r;
}

#if defined(ACH_HAVE_VEX)
// Eight pixels at a time from i0 on, in the AVX registers, each lane through the very operations of
// the scalar loops of backdrop_row, in order (no fused multiply-add: only AVX is enabled here).
// Returns where it stopped. The Windows build assembles this file with unaligned vector moves, as
// the compiler there cannot align the stack for spilled 32-byte registers.
__attribute__((target("avx"))) uint32_t backdrop_row_wide(const BackdropRow& row, const BackdropColumns& k,
                                                          uint32_t i0, uint32_t x1, Pixel* out) {
  const __m256 yc2 = _mm256_set1_ps(row.Yc2), yc = _mm256_set1_ps(row.Yc), half = _mm256_set1_ps(0.5f);
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), sign = _mm256_set1_ps(-0.0f);
  const __m256 c91 = _mm256_set1_ps(0.91f), c085 = _mm256_set1_ps(0.085f), c65 = _mm256_set1_ps(0.65f);
  const __m256 c7 = _mm256_set1_ps(0.7f), c64 = _mm256_set1_ps(0.64f), c255 = _mm256_set1_ps(255.0f);
  const __m256 gr = _mm256_set1_ps(row.grey_r), gg = _mm256_set1_ps(row.grey_g), gb = _mm256_set1_ps(row.grey_b);
  const uint32_t x0 = i0;
  for (; i0 + 8 <= x1; i0 += 8) {
    const __m256 Z = _mm256_mul_ps(_mm256_add_ps(_mm256_loadu_ps(k.xx.data() + i0), yc2), half);
    __m256 r = gr, g = gg, b = gb;
    if (row.blue) {
      const __m256 t = _mm256_add_ps(_mm256_add_ps(_mm256_loadu_ps(k.x7.data() + i0), yc), c7);
      __m256 w = _mm256_max_ps(zero, _mm256_sub_ps(one, _mm256_mul_ps(c64, _mm256_andnot_ps(sign, t))));
      w = _mm256_mul_ps(w, w);
      r = _mm256_div_ps(_mm256_add_ps(_mm256_set1_ps(10.0f), _mm256_mul_ps(_mm256_set1_ps(54.0f), w)), c255);
      g = _mm256_div_ps(_mm256_add_ps(_mm256_set1_ps(15.0f), _mm256_mul_ps(_mm256_set1_ps(67.0f), w)), c255);
      b = _mm256_div_ps(_mm256_add_ps(_mm256_set1_ps(24.0f), _mm256_mul_ps(_mm256_set1_ps(81.0f), w)), c255);
    }
    const __m256 vA = _mm256_add_ps(c91, _mm256_mul_ps(c085, Z));
    const __m256 vB = _mm256_sub_ps(one, _mm256_mul_ps(c65, Z));
    const __m256 R = _mm256_mul_ps(_mm256_mul_ps(r, vA), vB), G = _mm256_mul_ps(_mm256_mul_ps(g, vA), vB);
    const __m256 B = _mm256_mul_ps(_mm256_mul_ps(b, vA), vB);
    // Channels to pixels: within each 128-bit half, pixels 0-3 and 4-7 come out side by side.
    const __m256 rg_lo = _mm256_unpacklo_ps(R, G), ba_lo = _mm256_unpacklo_ps(B, vA);
    const __m256 rg_hi = _mm256_unpackhi_ps(R, G), ba_hi = _mm256_unpackhi_ps(B, vA);
    const __m256 p04 = _mm256_shuffle_ps(rg_lo, ba_lo, 0x44), p15 = _mm256_shuffle_ps(rg_lo, ba_lo, 0xEE);
    const __m256 p26 = _mm256_shuffle_ps(rg_hi, ba_hi, 0x44), p37 = _mm256_shuffle_ps(rg_hi, ba_hi, 0xEE);
    float* o = &out[i0 - x0].r;
    _mm256_storeu_ps(o, _mm256_permute2f128_ps(p04, p15, 0x20));
    _mm256_storeu_ps(o + 8, _mm256_permute2f128_ps(p26, p37, 0x20));
    _mm256_storeu_ps(o + 16, _mm256_permute2f128_ps(p04, p15, 0x31));
    _mm256_storeu_ps(o + 24, _mm256_permute2f128_ps(p26, p37, 0x31));
  }
  return i0;
}
#endif

// Pixels [x0, x1) of a row of the backdrop (what backdrop_row_of gives for it), from the column
// table of backdrop_columns.
void backdrop_row(const BackdropRow& row, uint32_t x0, uint32_t x1, const BackdropColumns& k, Pixel* out) {
  const float Yc = row.Yc, Yc2 = row.Yc2;
  uint32_t i0 = x0;
#if defined(ACH_HAVE_VEX)
  if (x1 - x0 >= 8 && cpu_has_avx()) i0 = backdrop_row_wide(row, k, i0, x1, out);
#endif
#if defined(__SSE2__)
  // Four pixels at a time, each lane through the very operations of the loops below, in order.
  {
    const __m128 yc2 = _mm_set1_ps(Yc2), yc = _mm_set1_ps(Yc), half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps();
    const __m128 c91 = _mm_set1_ps(0.91f), c085 = _mm_set1_ps(0.085f), one = _mm_set1_ps(1.0f), c65 = _mm_set1_ps(0.65f);
    const __m128 c7 = _mm_set1_ps(0.7f), c64 = _mm_set1_ps(0.64f), c255 = _mm_set1_ps(255.0f);
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 gr = _mm_set1_ps(row.grey_r), gg = _mm_set1_ps(row.grey_g), gb = _mm_set1_ps(row.grey_b);
    for (; i0 + 4 <= x1; i0 += 4) {
      // Halving is exact: the product by 0.5 is the quotient by 2 in every case.
      const __m128 Z = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(k.xx.data() + i0), yc2), half);
      __m128 r = gr, g = gg, b = gb;
      if (row.blue) {
        const __m128 t = _mm_add_ps(_mm_add_ps(_mm_loadu_ps(k.x7.data() + i0), yc), c7);
        __m128 w = _mm_max_ps(zero, _mm_sub_ps(one, _mm_mul_ps(c64, _mm_andnot_ps(sign, t))));
        w = _mm_mul_ps(w, w);
        r = _mm_div_ps(_mm_add_ps(_mm_set1_ps(10.0f), _mm_mul_ps(_mm_set1_ps(54.0f), w)), c255);
        g = _mm_div_ps(_mm_add_ps(_mm_set1_ps(15.0f), _mm_mul_ps(_mm_set1_ps(67.0f), w)), c255);
        b = _mm_div_ps(_mm_add_ps(_mm_set1_ps(24.0f), _mm_mul_ps(_mm_set1_ps(81.0f), w)), c255);
      }
      const __m128 vA = _mm_add_ps(c91, _mm_mul_ps(c085, Z));
      const __m128 vB = _mm_sub_ps(one, _mm_mul_ps(c65, Z));
      __m128 R = _mm_mul_ps(_mm_mul_ps(r, vA), vB), G = _mm_mul_ps(_mm_mul_ps(g, vA), vB);
      __m128 B = _mm_mul_ps(_mm_mul_ps(b, vA), vB), A = vA;
      _MM_TRANSPOSE4_PS(R, G, B, A);
      float* o = &out[i0 - x0].r;
      _mm_storeu_ps(o, R);
      _mm_storeu_ps(o + 4, G);
      _mm_storeu_ps(o + 8, B);
      _mm_storeu_ps(o + 12, A);
    }
  }
#endif
  if (row.blue) {
    for (uint32_t i = i0; i < x1; ++i) {
      const float Z = (k.xx[i] + Yc2) / 2.0f;
      float w = std::max(1.0f - 0.64f * std::fabs(k.x7[i] + Yc + 0.7f), 0.0f);
      w = w * w;
      const float r = (10.0f + 54.0f * w) / 255.0f;
      const float g = (15.0f + 67.0f * w) / 255.0f;
      const float b = (24.0f + 81.0f * w) / 255.0f;
      const float vA = 0.91f + 0.085f * Z;
      const float vB = 1.0f - 0.65f * Z;
      out[i - x0] = Pixel{r * vA * vB, g * vA * vB, b * vA * vB, vA};
    }
    return;
  }
  for (uint32_t i = i0; i < x1; ++i) {
    const float Z = (k.xx[i] + Yc2) / 2.0f;
    const float vA = 0.91f + 0.085f * Z;
    const float vB = 1.0f - 0.65f * Z;
    out[i - x0] = Pixel{row.grey_r * vA * vB, row.grey_g * vA * vB, row.grey_b * vA * vB, vA};
  }
}

void paint_backdrop(Canvas& c, int kind, float scale) {
  Pixel* out = c.pixels.discard();  // every pixel is set below
  const BackdropColumns k = backdrop_columns(c.width, scale);
  for (uint32_t j = 0; j < c.height; ++j)
    backdrop_row(backdrop_row_of(kind, scale, j), 0, c.width, k, out + static_cast<size_t>(j) * c.width);
}

// The backdrop as a backing: its pixels worked out where a page asks for them, never kept whole.
class BackdropBacking final : public Backing {
 public:
  // A page asks for its backed segments a few at a time, tens of thousands of times: what each row
  // shares is worked out once, for every row.
  BackdropBacking(int kind, uint32_t w, uint32_t h, float scale)
      : Backing(w, h), columns_(backdrop_columns(w, scale)) {
    rows_.reserve(h);
    for (uint32_t j = 0; j < h; ++j) rows_.push_back(backdrop_row_of(kind, scale, j));
  }
  void row(uint32_t j, uint32_t x0, uint32_t x1, Pixel* out) const override {
    backdrop_row(rows_[j], x0, x1, columns_, out);
  }

 private:
  BackdropColumns columns_;
  std::vector<BackdropRow> rows_;
};

}  // namespace

Canvas render_backdrop(int kind, uint32_t width, uint32_t height, float scale) {
  BackdropSlots& s = slots();
  // Comparing bits lets a NaN scale match its own cache entry, which a float comparison would
  // never do.
  const uint32_t bits = std::bit_cast<uint32_t>(scale);
  // The scale is part of the key as well: the same size at another scale is another picture.
  if (s.cached && s.cached->kind == kind && s.cached->width == width && s.cached->height == height &&
      s.cached->scale_bits == bits) {
    return s.cached->canvas;
  }
  Canvas c(width, height);
  paint_backdrop(c, kind, scale);
  s.cached.reset();
  s.cached.emplace(BackdropSlots::Entry{kind, width, height, bits, c});
  return c;
}

Canvas backdrop_canvas(int kind, float scale) {
  const float fw = std::round(1440.0f * scale), fh = std::round(810.0f * scale);
  // At least 1, and no larger than a pixel array can be addressed; NaN gives 1.
  const uint32_t W = fw >= 1.0f ? (fw < 65536.0f ? static_cast<uint32_t>(fw) : 65536u) : 1u;
  const uint32_t H = fh >= 1.0f ? (fh < 65536.0f ? static_cast<uint32_t>(fh) : 65536u) : 1u;
  // The page stands on the backdrop without a copy of it: its segments are backed by it, and only
  // those drawn on are ever worked out and written (into the spare array when it fits). The
  // backdrop itself is never kept whole in floats.
  BackdropSlots& s = slots();
  const uint32_t bits = std::bit_cast<uint32_t>(scale);
  if (!s.backed || s.backed->kind != kind || s.backed->width != W || s.backed->height != H ||
      s.backed->scale_bits != bits) {
    s.backed.reset();
    s.backed.emplace(BackdropSlots::Backed{kind, W, H, bits, std::make_shared<const BackdropBacking>(kind, W, H, scale)});
  }
  Canvas c;
  c.width = W;
  c.height = H;
  if (s.spare.size() == c.pixel_count()) {
    c.pixels = std::move(s.spare);
    s.spare = PixelArray();
  }
  c.pixels.back_with(W, H, s.backed->backing);
  return c;
}

void recycle_canvas(Canvas&& canvas) {
  Canvas gone = std::move(canvas);
  // A shared array is let go instead, since reusing it would overwrite a picture someone still
  // holds.
  if (!gone.pixels.empty() && gone.pixels.unique()) slots().spare = std::move(gone.pixels);
}

Canvas spare_copy(const Canvas& picture) {
  Canvas c;
  c.width = picture.width;
  c.height = picture.height;
  c.pixels = picture.pixels;
  BackdropSlots& s = slots();
  const size_t n = c.pixel_count();
  if (n != 0 && picture.pixels.size() == n && s.spare.size() == n) {
    PixelArray own = std::move(s.spare);
    s.spare = PixelArray();
    // The spare has one holder and the right size, so assign copies into its pixels in place.
    own.assign(picture.pixels);
    c.pixels = std::move(own);
  }
  return c;
}

size_t spare_pixel_count() { return slots().spare.size(); }

void drop_spare_canvas() { slots().spare = PixelArray(); }

void clear_backdrop_cache() {
  BackdropSlots& s = slots();
  s.cached.reset();
  s.backed.reset();
  s.spare = PixelArray();
}

}  // namespace ach
