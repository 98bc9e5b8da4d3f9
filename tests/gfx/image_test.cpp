// draw_image: the centred square, the box filter, transparent blocks, grey, corners and clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <random>

#include "gfx/image.h"

namespace ach {
namespace {

// The colour is a plain function pointer, so the lambdas passed in can't capture anything; their
// picture depends on x and y alone.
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

// Byte 0 is the lowest: red, green, blue and then alpha, matching the argument order of rgba_unit.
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
          // With 128 source pixels drawn on 64, destination (s, t) covers source columns 2s and 2s
          // + 1 and rows 2t and 2t + 1.
          const uint32_t u = img.pixels[(2 * s + dx) + (2 * t + dy) * 128];
          const float a = byte_of(u, 3) / 255.0f;
          sa += a;
          sr += a * (byte_of(u, 0) / 255.0f);
        }
      }
      const Pixel p = c.at(8 + s, 8 + t);
      EXPECT_FLOAT_EQ(p.a, sa / 4) << s << "," << t;
      // sr / sa is the mean colour weighted by alpha, and multiplying by the mean alpha sa / 4
      // gives the premultiplied value that the canvas stores.
      EXPECT_FLOAT_EQ(p.r, sr / sa * (sa / 4)) << s << "," << t;
    }
  }
  // Columns 7 and 72 are the direct neighbours of the drawn span 8 to 71, so an error of one pixel
  // in place or size shows here.
  EXPECT_EQ(c.at(7, 8).a, 0.0f);
  EXPECT_EQ(c.at(72, 8).a, 0.0f);
}

TEST(DrawImage, EnlargingRepeatsEachSourcePixelOnceOrTwice) {
  // Red holds the source column, so a destination pixel tells which column it was taken from.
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
  // 200 / 128 = 1.56 destination pixels per source pixel, so a column is repeated once or twice. A
  // count of zero would mean a skipped column.
  for (int k = 0; k < 128; ++k) EXPECT_TRUE(count[k] == 1 || count[k] == 2) << k << ": " << count[k];
}

TEST(DrawImage, UsesTheCentredSquareOfAWidePicture) {
  // The centred square of a 200 x 100 picture is columns 50 to 149, exactly the green part. A
  // square one column off would bring in red or blue.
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
    // The hole is white with alpha 0, so its colour must not leak into the canvas, and a block
    // with an alpha sum of 0 has no mean colour to divide out.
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
  // Opaque picture pixels cover the half-transparent fill completely, which shows that the picture
  // was drawn at all.
  EXPECT_EQ(c.at(8, 1).a, 1.0f);
}

TEST(DrawImage, GreyTurnsPureRedIntoADimBlueGrey) {
  const Image img = make_image(4, 4, [](uint32_t, uint32_t) { return rgba_unit(255, 0, 0, 255); });
  Canvas c(4, 4);
  draw_image(c, img, 0, 0, 4, 0, true);
  const Pixel p = c.at(1, 2);
  // Pure red has weighted brightness 0.65 x 0.3 = 0.195. Red is 0.09 + 0.93 x 0.195 = 0.2714,
  // green 0.97 x 0.195 = 0.1892 and blue 1.1 x 0.195 = 0.2145.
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
    // The expected coverage uses radius 16, half the side of 32, to which the 100 passed in is
    // limited. White at full alpha over an empty canvas leaves coverage times opacity as the
    // alpha.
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
  // The same picture moved by 20 in both directions (-12 + 20 = 8 and -7 + 20 = 13), so it lies
  // wholly inside. Clipping must not change which source block a visible pixel gets.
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
  // Runs over the array's own 16 entries, since width and height now claim 64 x 64 = 4096.
  for (size_t i = 0; i < lying.pixels.size(); ++i) EXPECT_EQ(lying.data()[i].a, 0.0f);
}

}  // namespace
}  // namespace ach

namespace ach {
namespace {

// The picture pixel by pixel as its definition reads: the alpha-weighted mean of each destination
// pixel's source block, its alpha the block's mean alpha, blended at the rounded square's coverage.
void reference_image(Canvas& c, const Image& im, float x, float y, float size, float radius, bool grey) {
  // The size is rounded and kept at 1 or more, so the divisions by S below are defined.
  const int64_t S = std::max<int64_t>(static_cast<int64_t>(std::round(size)), 1);
  const int64_t X = static_cast<int64_t>(std::round(x)), Y = static_cast<int64_t>(std::round(y));
  // When the longer side exceeds the shorter by an odd number, the division rounds the offset
  // down, and the extra row or column is cut from the right or bottom.
  const int64_t m = std::min(im.width, im.height), ox = (im.width - m) / 2, oy = (im.height - m) / 2;
  const float fs = static_cast<float>(S), r = round_rect_radius(fs, fs, radius);
  Pixel* px = c.write();
  for (int64_t t = 0; t < S; ++t) {
    for (int64_t u = 0; u < S; ++u) {
      if (X + u < 0 || Y + t < 0 || X + u >= c.width || Y + t >= c.height) continue;
      const float coverage = round_rect_coverage(static_cast<float>(X + u) + 0.5f, static_cast<float>(Y + t) + 0.5f,
                                                 static_cast<float>(X), static_cast<float>(Y), fs, fs, r);
      if (!(coverage > 0.0f)) continue;
      // The block runs from floor(m t / S) up to the next block's start but is at least one source
      // pixel. Shrinking 5 to 2 gives rows 0-1 and 2-4; enlarging 2 to 5 gives rows 0, 0, 0, 1, 1,
      // where without the minimum some blocks would be empty.
      const int64_t y0 = m * t / S + oy, y1 = std::max(y0 + 1, oy + m * (t + 1) / S);
      const int64_t x0 = m * u / S + ox, x1 = std::max(x0 + 1, ox + m * (u + 1) / S);
      float sa = 0, sr = 0, sg = 0, sb = 0;
      int n = 0;
      for (int64_t sy = y0; sy < y1; ++sy) {
        for (int64_t sx = x0; sx < x1; ++sx, ++n) {
          const uint32_t v = im.pixels[static_cast<size_t>(sx + sy * im.width)];
          const float a = static_cast<float>(byte_of(v, 3)) / 255.0f;
          sa += a;
          sr += a * (static_cast<float>(byte_of(v, 0)) / 255.0f);
          sg += a * (static_cast<float>(byte_of(v, 1)) / 255.0f);
          sb += a * (static_cast<float>(byte_of(v, 2)) / 255.0f);
        }
      }
      // A fully transparent block leaves the canvas pixel alone and avoids dividing by zero in the
      // next step.
      if (sa <= 0.0f) continue;
      float cr = sr / sa, cg = sg / sa, cb = sb / sa;
      if (grey) {
        const float L = 0.65f * (0.3f * cr + 0.59f * cg + 0.11f * cb);
        cr = 0.09f * cr + 0.93f * L;
        cg = 0.09f * cg + 0.97f * L;
        cb = 0.09f * cb + 1.1f * L;
      }
      // The colour goes in without alpha; the block's mean alpha, the corner coverage and the
      // canvas opacity are multiplied into one blend strength.
      blend_pixel(px[static_cast<size_t>(X + u + (Y + t) * c.width)], cr, cg, cb,
                  sa / static_cast<float>(n) * coverage * c.opacity);
    }
  }
}

// Shrunk, enlarged and uneven scales, wide and tall sources, see-through blocks, corners, grey,
// opacity and pictures hanging off each edge: every pixel as the reference gives it.
TEST(DrawImage, EveryPixelIsTheDefinitionsAtAnyScaleAndPlace) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    Image im;
    im.width = 1 + rng() % 70;
    im.height = 1 + rng() % 70;
    for (uint32_t i = 0; i < im.width * im.height; ++i) {
      const uint32_t v = static_cast<uint32_t>(rng());
      // The mask clears the top byte, which is alpha, and keeps the random colour, so colour
      // hidden under alpha 0 would show up if it were averaged in.
      im.pixels.push_back(rng() % 4 == 0 ? v & 0x00ffffffu : v);  // a quarter fully see-through
    }
    const uint32_t W = 20 + rng() % 90, H = 20 + rng() % 60;
    Canvas ours(W, H), ref(W, H);
    ours.pixels = PixelArray(ours.pixel_count());
    for (size_t i = 0; i < ours.pixel_count(); ++i) {
      const float a = u(rng);
      // The colours are multiplied by the alpha to make valid premultiplied pixels for the
      // background.
      ours.write()[i] = Pixel{u(rng) * a, u(rng) * a, u(rng) * a, a};
    }
    ref.pixels.assign(ours.pixels);
    ours.opacity = ref.opacity = round % 3 ? 1.0f : 0.6f;
    // The picture's centre falls between -0.3 and 1.1 times the canvas size on both axes, so
    // pictures inside, across an edge and wholly outside can occur.
    const float size = 1 + u(rng) * 120, x = u(rng) * W * 1.4f - 0.3f * W - size / 2, y = u(rng) * H * 1.4f - 0.3f * H - size / 2;
    // Up to 0.6 of the side, so some radii exceed half the side and test the limit.
    const float radius = u(rng) * size * 0.6f;
    const bool grey = rng() % 2;
    draw_image(ours, im, x, y, size, radius, grey);
    reference_image(ref, im, x, y, size, radius, grey);
    // The comparison is bit for bit, so reference_image has to add and multiply in the same order
    // as draw_image. Rewriting either sum in an equivalent form can change the last bit and fail
    // here.
    ASSERT_EQ(std::memcmp(ours.data(), ref.data(), ours.pixel_count() * sizeof(Pixel)), 0)
        << im.width << "x" << im.height << " at " << x << "," << y << " size " << size << " radius " << radius;
  }
}

}  // namespace
}  // namespace ach

namespace ach {
namespace {

// The common shapes of a list's pictures, four neighbouring pixels at a time: opaque and
// see-through pictures at 1:1, halved, thirded and enlarged, on a canvas held as row colours and on
// a loose one, with every byte value in every channel. Each must be the reference pixel for pixel.
TEST(DrawImage, EvenBlocksFourAtATimeAreTheDefinitions) {
  struct Case {
    uint32_t side;
    float size, x, y, radius;
    bool opaque, grey, held;
    float opacity;
  };
  const Case cases[] = {
      {64, 64, 3, 2, 10, true, false, true, 1.0f},      // 1:1, opaque: the colours stored as they are
      {64, 64, 3, 2, 10, false, false, false, 1.0f},    // 1:1, see-through units
      {64, 64, -5, 7, 0, true, true, true, 0.6f},       // 1:1 off the left edge, grey, faded
      {128, 64, 1, 1, 12, true, false, true, 1.0f},     // halved: blocks of 2 × 2
      {128, 64, 9, 4, 12, false, true, false, 1.0f},    // halved, see-through, grey
      {96, 32, 2, 3, 6, true, false, true, 1.0f},       // thirded: blocks of 3 × 3
      {96, 31, 2, 3, 6, false, false, true, 1.0f},      // uneven blocks
      {32, 64, 4, 4, 9, true, false, true, 1.0f},       // enlarged: each unit twice
      {64, 61, 70, 50, 20, true, false, true, 1.0f},    // hanging off the right and the bottom
  };
  std::mt19937 rng(11);
  // Every case twice: with the AVX form where the processor has it, then with the baseline form.
  const size_t n = std::size(cases);
  for (size_t pass = 0; pass < 2 * n; ++pass) {
    const bool vex = pass < n;
    const Case& k = cases[pass % n];
    image_detail::allow_vex(vex);
    SCOPED_TRACE(testing::Message() << (vex ? "AVX where there is, " : "baseline, ") << k.side << " -> " << k.size
                                    << " at " << k.x << "," << k.y);
    Image im;
    im.width = im.height = k.side;
    for (uint32_t i = 0; i < k.side * k.side; ++i) {
      // Each channel runs through all 256 values (shifted apart so the channels differ).
      const uint8_t r = static_cast<uint8_t>(i), g = static_cast<uint8_t>(i * 7 + 3), b = static_cast<uint8_t>(i * 13 + 5);
      const uint8_t a = k.opaque ? 255 : static_cast<uint8_t>(i % 5 == 0 ? 255 : (i % 7 == 0 ? 0 : rng()));
      im.pixels.push_back(rgba_unit(r, g, b, a));
    }
    const uint32_t W = 110, H = 90;
    Canvas ours(W, H, premultiply(rgb8(30, 32, 40, 0.9f)));
    if (!k.held) {
      Pixel* p = ours.write();
      for (size_t i = 0; i < ours.pixel_count(); ++i) p[i] = Pixel{0.1f, 0.2f * (i % 3), 0.05f, 0.5f};
    }
    Canvas ref(W, H);
    ref.pixels.assign(ours.pixels);
    ours.opacity = ref.opacity = k.opacity;
    draw_image(ours, im, k.x, k.y, k.size, k.radius, k.grey);
    reference_image(ref, im, k.x, k.y, k.size, k.radius, k.grey);
    ASSERT_EQ(std::memcmp(ours.data(), ref.data(), ours.pixel_count() * sizeof(Pixel)), 0);
  }
  image_detail::allow_vex(true);
}

}  // namespace
}  // namespace ach
