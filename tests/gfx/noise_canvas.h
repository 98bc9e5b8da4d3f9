#pragma once
#include <cstdint>
#include <random>

#include "gfx/canvas.h"

namespace ach {

// A canvas of random premultiplied pixels, the same for the same seed.
inline Canvas noise_canvas(uint32_t w, uint32_t h, uint32_t seed) {
  Canvas c(w, h);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  Pixel* p = c.write();
  for (size_t i = 0; i < c.pixel_count(); ++i) {
    const float a = u(rng);
    p[i] = Pixel{u(rng) * a, u(rng) * a, u(rng) * a, a};
  }
  return c;
}

}  // namespace ach
