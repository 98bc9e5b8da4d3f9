// draw_image: the centred square, the box filter, transparent blocks, grey, corners and clipping.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/image.h"

namespace ach {
namespace {

Image make_image(uint32_t w, uint32_t h, uint32_t (*colour)(uint32_t x, uint32_t y)) {
  Image img;
  img.width = w;
  img.height = h;
  img.pixels.resize(static_cast<size_t>(w) * h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) img.pixels[x + y * w] = colour(x, y);
  }
  return img;
}

uint8_t byte_of(uint32_t unit, int k) { return static_cast<uint8_t>(unit >> (8 * k)); }

TEST(DrawImage, HalvingAveragesTwoByTwoBlocksWeightedByAlpha) {
  const Image img = make_image(128, 128, [](uint32_t x, uint32_t y) {
    return rgba_unit(static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 2), 77,
                     static_cast<uint8_t>(128 + (x + y) % 128));
  });
  Canvas c(80, 80);
  draw_image(c, img, 7.6f, 8.4f, 64, 0, false);  // lands at (8, 8)
  for (uint32_t t : {0u, 1u, 31u, 63u}) {
    for (uint32_t s : {0u, 17u, 63u}) {
      float sa = 0, sr = 0;
      for (uint32_t dy = 0; dy < 2; ++dy) {
        for (uint32_t dx = 0; dx < 2; ++dx) {
          const uint32_t u = img.pixels[(2 * s + dx) + (2 * t + dy) * 128];
          const float a = byte_of(u, 3) / 255.0f;
          sa += a;
          sr += a * (byte_of(u, 0) / 255.0f);
        }
      }
      const Pixel p = c.at(8 + s, 8 + t);
      EXPECT_FLOAT_EQ(p.a, sa / 4) << s << "," << t;
      EXPECT_FLOAT_EQ(p.r, sr / sa * (sa / 4)) << s << "," << t;
    }
  }
  EXPECT_EQ(c.at(7, 8).a, 0.0f);
  EXPECT_EQ(c.at(72, 8).a, 0.0f);
}

TEST(DrawImage, EnlargingRepeatsEachSourcePixelOnceOrTwice) {
  const Image img = make_image(128, 128, [](uint32_t x, uint32_t) { return rgba_unit(static_cast<uint8_t>(x), 0, 0, 255); });
  Canvas c(200, 1);
  draw_image(c, img, 0, 0, 200, 0, false);
  int count[128] = {};
  int last = -1;
  for (uint32_t i = 0; i < 200; ++i) {
    const int v = static_cast<int>(std::lround(c.at(i, 0).r * 255.0f));
    ASSERT_GE(v, last);
    last = v;
    ++count[v];
  }
  for (int k = 0; k < 128; ++k) EXPECT_TRUE(count[k] == 1 || count[k] == 2) << k << ": " << count[k];
}

TEST(DrawImage, UsesTheCentredSquareOfAWidePicture) {
  const Image img = make_image(200, 100, [](uint32_t x, uint32_t) {
    return x < 50 ? rgba_unit(255, 0, 0, 255) : x < 150 ? rgba_unit(0, 255, 0, 255) : rgba_unit(0, 0, 255, 255);
  });
  Canvas c(100, 100);
  draw_image(c, img, 0, 0, 100, 0, false);
  for (uint32_t y = 0; y < 100; y += 33) {
    for (uint32_t x = 0; x < 100; ++x) ASSERT_EQ(c.at(x, y), (Pixel{0, 1, 0, 1})) << x << "," << y;
  }
}

TEST(DrawImage, TransparentBlocksLeaveTheCanvasAsItWas) {
  // A clear middle in an opaque picture, drawn with round corners over a filled canvas.
  const Image img = make_image(16, 16, [](uint32_t x, uint32_t y) {
    const bool hole = x >= 4 && x < 12 && y >= 4 && y < 12;
    return hole ? rgba_unit(255, 255, 255, 0) : rgba_unit(255, 255, 255, 255);
  });
  const Pixel fill{0.1f, 0.2f, 0.3f, 0.5f};
  Canvas c(16, 16, fill);
  draw_image(c, img, 0, 0, 16, 6, false);
  for (uint32_t y = 4; y < 12; ++y) {
    for (uint32_t x = 4; x < 12; ++x) ASSERT_EQ(c.at(x, y), fill);
  }
  EXPECT_EQ(c.at(0, 0), fill);  // outside the round corner
  EXPECT_EQ(c.at(8, 1).a, 1.0f);
}

TEST(DrawImage, GreyTurnsPureRedIntoADimBlueGrey) {
  const Image img = make_image(4, 4, [](uint32_t, uint32_t) { return rgba_unit(255, 0, 0, 255); });
  Canvas c(4, 4);
  draw_image(c, img, 0, 0, 4, 0, true);
  const Pixel p = c.at(1, 2);
  EXPECT_NEAR(p.r, 0.2714f, 1e-4);
  EXPECT_NEAR(p.g, 0.1892f, 1e-4);
  EXPECT_NEAR(p.b, 0.2145f, 1e-4);
  EXPECT_EQ(p.a, 1.0f);
}

TEST(DrawImage, CornersFollowTheRoundedSquareAndOpacity) {
  const Image img = make_image(8, 8, [](uint32_t, uint32_t) { return rgba_unit(255, 255, 255, 255); });
  Canvas c(40, 40);
  c.opacity = 0.5f;
  draw_image(c, img, 4, 4, 32, 100, false);  // radius beyond half the side: a disc
  for (auto [x, y] : {std::pair{4u, 4u}, {8u, 8u}, {20u, 5u}, {20u, 20u}, {35u, 19u}}) {
    const float cov = round_rect_coverage(x + 0.5f, y + 0.5f, 4, 4, 32, 32, 16);
    EXPECT_FLOAT_EQ(c.at(x, y).a, cov * 0.5f) << x << "," << y;
  }
}

TEST(DrawImage, APictureHangingOffTheCanvasKeepsOnlyTheInsidePart) {
  const Image img = make_image(32, 32, [](uint32_t x, uint32_t y) {
    return rgba_unit(static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 8), 9, 200);
  });
  Canvas off(20, 20), big(60, 60);
  draw_image(off, img, -12, -7, 30, 5, false);
  draw_image(big, img, 8, 13, 30, 5, false);
  for (uint32_t y = 0; y < 20; ++y) {
    for (uint32_t x = 0; x < 20; ++x) ASSERT_EQ(off.at(x, y), big.at(x + 20, y + 20)) << x << "," << y;
  }
  Canvas none(10, 10);
  draw_image(none, img, 50, 50, 30, 0, false);
  draw_image(none, Image{}, 0, 0, 30, 0, false);
  EXPECT_TRUE(none.pixels.unique());
}

TEST(DrawImage, ACanvasWhoseSizeDisagreesWithItsArrayIsLeftAlone) {
  const Image img = make_image(8, 8, [](uint32_t, uint32_t) { return rgba_unit(255, 255, 255, 255); });
  Canvas lying(4, 4);
  lying.width = 64;
  lying.height = 64;
  draw_image(lying, img, 0, 0, 60, 0, false);  // would write far past the 16 pixels
  for (size_t i = 0; i < lying.pixels.size(); ++i) EXPECT_EQ(lying.data()[i].a, 0.0f);
}

}  // namespace
}  // namespace ach
