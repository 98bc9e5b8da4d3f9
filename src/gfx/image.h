// Achievement pictures: the decoded `Image` and drawing one as a rounded square, optionally greyed.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/canvas.h"

namespace ach {

// A decoded picture: width × height units, rows from the top-left, each unit the bytes R, G, B, A in
// this memory order (not premultiplied). Sides 1 to 4096.
struct Image {
  std::vector<uint32_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
};

inline constexpr uint32_t kImageMaxSide = 4096;

// The unit holding these bytes in R, G, B, A memory order.
inline uint32_t rgba_unit(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  const uint8_t bytes[4] = {r, g, b, a};
  uint32_t u;
  __builtin_memcpy(&u, bytes, 4);
  return u;
}

// The centred square of the picture, box-filtered to round(size) pixels (at least 1), into the square
// at (round(x), round(y)) with corners of `radius`. A fully transparent source block leaves its pixel
// as it was. `grey` draws it as a dimmed, slightly blue grey (a locked achievement).
void draw_image(Canvas& canvas, const Image& image, float x, float y, float size, float radius, bool grey);

// The picture filling the box (round(x), round(y), round(w) × round(h)) with corners of `radius`:
// scaled to cover it and cut evenly at the sides that stick out, box-filtered.
void draw_image_cover(Canvas& canvas, const Image& image, float x, float y, float w, float h, float radius);

namespace image_detail {
// Whether draw_image may take the AVX form of its four-pixel path where the processor has it (the
// default); the tests turn it off to check the baseline form gives the same pixels.
void allow_vex(bool allowed);
}  // namespace image_detail

}  // namespace ach
