#include "gfx/shine.h"

#include <algorithm>
#include <cmath>

namespace ach {

void draw_shine(Canvas& canvas, float x, float y, float w, float h, float radius, float phase, float strength) {
  float f = std::fmod(phase, 1.0f);
  if (f < 0.0f) f += 1.0f;
  const float bw = std::max(0.18f * w, 18.0f);
  const float c = x - bw + (2.0f * bw + w) * f;
  const PixelRegion R = pixel_region(canvas, std::max(x, c - bw), y, std::min(x + w, c + bw), y + h);
  if (R.empty()) return;
  const float r = round_rect_radius(w, h, radius);
  const float mid_y = y + h / 2;
  const float opacity = canvas.opacity;
  const bool shared = canvas.shares_pixels();
  Pixel* out = shared ? nullptr : canvas.write_region(R.x0, R.y0, R.x1, R.y1);
  const Pixel* in = shared ? canvas.data() : out;
  for (int j = R.y0; j < R.y1; ++j) {
    const float py = static_cast<float>(j) + 0.5f;
    const float lean = (py - mid_y) * 0.3f;
    for (int i = R.x0; i < R.x1; ++i) {
      const float px = static_cast<float>(i) + 0.5f;
      float band = 1.0f - std::fabs((px - c + lean) / bw);
      if (band < 0.0f) band = 0.0f;
      float I = round_rect_coverage(px, py, x, y, w, h, r) * (band * band) * strength * opacity;
      I = I > 0.0f ? (I < 1.0f ? I : 1.0f) : 0.0f;
      if (!(I > 0.0f)) continue;
      const size_t index = static_cast<size_t>(i) + static_cast<size_t>(j) * canvas.width;
      const Pixel& p = in[index];
      const float inv = 1.0f - I;
      const Pixel lit{I + inv * p.r, I + inv * p.g, I + inv * p.b, I + inv * p.a};
      if (shared) {
        canvas.patches.push_back(Patch{index, lit});
      } else {
        out[index] = lit;
      }
    }
  }
}

}  // namespace ach
