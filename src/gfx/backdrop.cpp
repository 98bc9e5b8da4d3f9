#include "gfx/backdrop.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "gfx/row_spans.h"

namespace ach {
namespace {

struct BackdropSlots {
  struct Entry {
    int kind;
    uint32_t width, height;
    uint32_t scale_bits;
    Canvas canvas;
    std::shared_ptr<const Backing> backing;  // the same pixels, for pages drawn over them
  };
  std::optional<Entry> cached;
  PixelArray spare;
};

BackdropSlots& slots() {
  thread_local BackdropSlots s;
  return s;
}


void paint_backdrop(Canvas& c, int kind, float scale) {
  Pixel* out = c.pixels.discard();  // every pixel is set below
  for (uint32_t j = 0; j < c.height; ++j) {
    const float Y = static_cast<float>(j) / scale;
    const float Yc = (Y - 405.0f) / 405.0f;
    float grey_r = 0, grey_g = 0, grey_b = 0;
    if (kind != kBackdropBlue) {
      const float q = std::min(Y / 820.0f, 1.0f);
      grey_r = (34.0f - 16.0f * q) / 255.0f;
      grey_g = (34.0f - 15.0f * q) / 255.0f;
      grey_b = (34.0f - 16.0f * q) / 255.0f;
    }
    Pixel* line = out + static_cast<size_t>(j) * c.width;
    for (uint32_t i = 0; i < c.width; ++i) {
      const float X = static_cast<float>(i) / scale;
      const float Xc = (X - 720.0f) / 720.0f;
      const float Z = (Xc * Xc + Yc * Yc) / 2.0f;
      float r = grey_r, g = grey_g, b = grey_b;
      if (kind == kBackdropBlue) {
        float w = std::max(1.0f - 0.64f * std::fabs(0.7f * Xc + Yc + 0.7f), 0.0f);
        w = w * w;
        r = (10.0f + 54.0f * w) / 255.0f;
        g = (15.0f + 67.0f * w) / 255.0f;
        b = (24.0f + 81.0f * w) / 255.0f;
      }
      const float vA = 0.91f + 0.085f * Z;
      const float vB = 1.0f - 0.65f * Z;
      line[i] = Pixel{r * vA * vB, g * vA * vB, b * vA * vB, vA};
    }
  }
}

}  // namespace

Canvas render_backdrop(int kind, uint32_t width, uint32_t height, float scale) {
  BackdropSlots& s = slots();
  const uint32_t bits = std::bit_cast<uint32_t>(scale);
  // The scale is part of the key as well: the same size at another scale is another picture.
  if (s.cached && s.cached->kind == kind && s.cached->width == width && s.cached->height == height &&
      s.cached->scale_bits == bits) {
    return s.cached->canvas;
  }
  Canvas c(width, height);
  paint_backdrop(c, kind, scale);
  s.cached.reset();
  s.cached.emplace(BackdropSlots::Entry{kind, width, height, bits, c, std::make_shared<const Backing>(c.pixels)});
  return c;
}

Canvas backdrop_canvas(int kind, float scale) {
  const float fw = std::round(1440.0f * scale), fh = std::round(810.0f * scale);
  // At least 1, and no larger than a pixel array can be addressed; NaN gives 1.
  const uint32_t W = fw >= 1.0f ? (fw < 65536.0f ? static_cast<uint32_t>(fw) : 65536u) : 1u;
  const uint32_t H = fh >= 1.0f ? (fh < 65536.0f ? static_cast<uint32_t>(fh) : 65536u) : 1u;
  (void)render_backdrop(kind, W, H, scale);
  // The page stands on the cached backdrop without copying it: its segments are backed by it and
  // only those drawn on are ever written out (into the spare array when it fits).
  BackdropSlots& s = slots();
  Canvas c;
  c.width = W;
  c.height = H;
  if (s.spare.size() == c.pixel_count()) {
    c.pixels = std::move(s.spare);
    s.spare = PixelArray();
  }
  c.pixels.back_with(W, H, s.cached->backing);
  return c;
}

void recycle_canvas(Canvas&& canvas) {
  Canvas gone = std::move(canvas);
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
    own.assign(picture.pixels);
    c.pixels = std::move(own);
  }
  return c;
}

size_t spare_pixel_count() { return slots().spare.size(); }

void clear_backdrop_cache() {
  BackdropSlots& s = slots();
  s.cached.reset();
  s.spare = PixelArray();
}

}  // namespace ach
