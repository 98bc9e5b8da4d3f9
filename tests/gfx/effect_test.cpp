// The shine band and the backdrops with their cache and spare array.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/backdrop.h"
#include "gfx/row_spans.h"
#include "gfx/shine.h"

namespace ach {
namespace {

// Compares size and the pixel array, and doesn't look at patches. A canvas that carries patches
// has to have them applied first, or their changes go unnoticed.
bool same_pixels(const Canvas& a, const Canvas& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (size_t i = 0; i < a.pixel_count(); ++i) {
    if (!(a.data()[i] == b.data()[i])) return false;
  }
  return true;
}

// The canvas is freshly built and shares its array with nothing, so the shine is drawn into the
// array itself, where same_pixels and at() can see it.
Canvas shined(float phase) {
  Canvas c(120, 40, Pixel{0, 0, 0, 1});
  draw_shine(c, 10, 5, 100, 30, 8, phase, 0.6f);
  return c;
}

TEST(Shine, OnlyTheFractionalPartOfThePhaseCounts) {
  EXPECT_TRUE(same_pixels(shined(0), shined(1)));
  // A negative phase wraps upwards: -0.25 minus its floor of -1 is 0.75. Cutting towards zero
  // would keep -0.25 and put the band elsewhere.
  EXPECT_TRUE(same_pixels(shined(-0.25f), shined(0.75f)));
  EXPECT_TRUE(same_pixels(shined(2.5f), shined(0.5f)));
  EXPECT_FALSE(same_pixels(shined(0.25f), shined(0.75f)));
}

TEST(Shine, TheBandCentreAtHalfPhaseIsFullStrengthWhiteLight) {
  Canvas c = shined(0.5f);
  // Band centre x = 10 + 100 / 2 = 60 at the middle row y = 20: the pixel whose centre is (60.5, 20.5)
  // sits half a pixel right and down of it, j = 1 - |0.5 + 0.5 x 0.3| / 18.
  const float j = 1.0f - std::fabs((60.5f - 60.0f + (20.5f - 20.0f) * 0.3f) / 18.0f);
  const float I = j * j * 0.6f;
  const Pixel p = c.at(60, 20);
  EXPECT_FLOAT_EQ(p.r, I);
  EXPECT_FLOAT_EQ(p.a, 1.0f);
  EXPECT_EQ(c.at(5, 20), (Pixel{0, 0, 0, 1}));   // outside the rectangle
  // Here the distance term is (40.5 + 0.15) / 18 = 2.26, beyond the 1 at which the light ends.
  EXPECT_EQ(c.at(100, 20), (Pixel{0, 0, 0, 1}));  // beyond the band
}

TEST(Shine, OnASharedCanvasChangesGoToPatches) {
  const Canvas cached(120, 40, Pixel{0.1f, 0.1f, 0.2f, 1});
  Canvas frame = cached;  // shares the pixel array
  draw_shine(frame, 10, 5, 100, 30, 8, 0.4f, 0.8f);
  EXPECT_TRUE(frame.pixels.same_as(cached.pixels));
  ASSERT_FALSE(frame.patches.empty());

  Canvas alone(120, 40, Pixel{0.1f, 0.1f, 0.2f, 1});
  draw_shine(alone, 10, 5, 100, 30, 8, 0.4f, 0.8f);
  EXPECT_TRUE(alone.patches.empty());
  Canvas applied(120, 40, Pixel{0.1f, 0.1f, 0.2f, 1});
  size_t changed = 0;
  // The patches are replayed onto an unshared copy of the same fill, so the patched and the direct
  // drawing can be compared as plain arrays.
  for (const Patch& p : frame.patches) applied.write()[p.index] = p.pixel;
  for (size_t i = 0; i < alone.pixel_count(); ++i) changed += !(alone.data()[i] == cached.data()[i]);
  // Equality means that the list has one entry for each changed pixel: a repeated index or a patch
  // for an untouched pixel would make it longer than the count.
  EXPECT_EQ(changed, frame.patches.size());
  EXPECT_TRUE(same_pixels(applied, alone));
}

// The backdrop cache is shared state that outlives a test, so it is cleared on both sides.
// Otherwise a picture kept by one test could decide the sharing seen in the next.
class Backdrop : public ::testing::Test {
 protected:
  void SetUp() override { clear_backdrop_cache(); }
  void TearDown() override { clear_backdrop_cache(); }
};

TEST_F(Backdrop, IsComputedOncePerKeyAndShared) {
  const Canvas a = render_backdrop(kBackdropGrey, 144, 81, 0.1f);
  const Canvas b = render_backdrop(kBackdropGrey, 144, 81, 0.1f);
  EXPECT_TRUE(a.pixels.same_as(b.pixels));
  const Canvas other = render_backdrop(kBackdropGrey, 288, 162, 0.2f);
  EXPECT_FALSE(other.pixels.same_as(a.pixels));
  const Canvas again = render_backdrop(kBackdropGrey, 144, 81, 0.1f);  // only the last one is kept
  EXPECT_FALSE(again.pixels.same_as(a.pixels));
  EXPECT_TRUE(same_pixels(again, a));
  // The kind belongs to the key too: size and scale match the kept entry here, yet the array
  // differs.
  EXPECT_FALSE(render_backdrop(kBackdropBlue, 144, 81, 0.1f).pixels.same_as(again.pixels));
}

TEST_F(Backdrop, VignetteRisesFromTheCentreToTheCorners) {
  const Canvas grey = render_backdrop(kBackdropGrey, 1440, 810, 1.0f);
  // The middle pixel has Xc = Yc = 0, so the vignette adds nothing and the base alpha 0.91 stands
  // alone.
  const Pixel centre = grey.at(720, 405);
  EXPECT_FLOAT_EQ(centre.a, 0.91f);
  // The grey darkens down the page by q = 405 / 820 = 0.494, which gives red (34 - 7.9) / 255 x
  // 0.91, about 0.093.
  const float q = 405.0f / 820.0f;
  EXPECT_FLOAT_EQ(centre.r, (34.0f - 16.0f * q) / 255.0f * 0.91f);
  EXPECT_FLOAT_EQ(centre.g, (34.0f - 15.0f * q) / 255.0f * 0.91f);
  const Pixel corner = grey.at(0, 0);
  // At the corner Xc = Yc = -1, so the halved sum of squares is 1: alpha is 0.91 + 0.085 and the
  // colour factor 1 - 0.65 = 0.35. Row 0 has q = 0, hence the full 34.
  EXPECT_FLOAT_EQ(corner.a, 0.995f);
  EXPECT_FLOAT_EQ(corner.r, 34.0f / 255.0f * 0.995f * 0.35f);

  // Kind 2 glows where 0.7 Xc + Yc + 0.7 = 0: at Xc = 0, Yc = -0.7, row 121.5 of 810.
  const Canvas blue = render_backdrop(kBackdropBlue, 1440, 810, 1.0f);
  const Pixel glow = blue.at(720, 121);
  // Row 121 gives Yc = -284 / 405 = -0.7012, so w is 0.9992 before squaring and 0.9984 after:
  // close to the glow line but not exactly on it.
  const float Yc = (121.0f - 405.0f) / 405.0f;
  float w = std::max(1.0f - 0.64f * std::fabs(Yc + 0.7f), 0.0f);
  w *= w;
  const float vA = 0.91f + 0.085f * (Yc * Yc / 2), vB = 1.0f - 0.65f * (Yc * Yc / 2);
  EXPECT_GT(w, 0.99f);
  EXPECT_FLOAT_EQ(glow.b, (24.0f + 81.0f * w) / 255.0f * vA * vB);
  EXPECT_FLOAT_EQ(glow.a, vA);
  EXPECT_LT(blue.at(0, 809).b, glow.b);
}

// Every pixel of both kinds, at the list scales of 1 and 2 and two in between, is the backdrop's
// formula evaluated for that pixel alone, bit for bit (the rows are worked out eight or four pixels
// at a time; 1447 columns leave four and then three over at the end of each row).
TEST_F(Backdrop, EveryPixelIsTheFormulaBitForBit) {
  for (const float scale : {1.0f, 2.0f, 0.7f, 1447.0f / 1440.0f}) {
    for (const int kind : {kBackdropGrey, kBackdropBlue}) {
      SCOPED_TRACE(scale);
      SCOPED_TRACE(kind);
      const uint32_t W = static_cast<uint32_t>(std::round(1440.0f * scale));
      const uint32_t H = static_cast<uint32_t>(std::round(810.0f * scale));
      const Canvas c = render_backdrop(kind, W, H, scale);
      const Canvas page = backdrop_canvas(kind, scale);
      size_t wrong = 0;
      for (uint32_t j = 0; j < H; j += (scale == 2.0f ? 3 : 1)) {
        const float Y = static_cast<float>(j) / scale;
        const float Yc = (Y - 405.0f) / 405.0f;
        const float q = std::min(Y / 820.0f, 1.0f);
        for (uint32_t i = 0; i < W; ++i) {
          const float X = static_cast<float>(i) / scale;
          const float Xc = (X - 720.0f) / 720.0f;
          const float Z = (Xc * Xc + Yc * Yc) / 2.0f;
          float r = (34.0f - 16.0f * q) / 255.0f, g = (34.0f - 15.0f * q) / 255.0f, b = (34.0f - 16.0f * q) / 255.0f;
          if (kind == kBackdropBlue) {
            float w = std::max(1.0f - 0.64f * std::fabs(0.7f * Xc + Yc + 0.7f), 0.0f);
            w = w * w;
            r = (10.0f + 54.0f * w) / 255.0f;
            g = (15.0f + 67.0f * w) / 255.0f;
            b = (24.0f + 81.0f * w) / 255.0f;
          }
          const float vA = 0.91f + 0.085f * Z;
          const float vB = 1.0f - 0.65f * Z;
          const Pixel want{r * vA * vB, g * vA * vB, b * vA * vB, vA};
          const Pixel got = c.at(i, j);
          if (std::memcmp(&want, &got, sizeof want) != 0) ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0u);
      EXPECT_TRUE(same_pixels(page, c));  // a page's backed segments give the same
    }
  }
}

TEST_F(Backdrop, PagesStandOnTheCachedBackdropInArraysOfTheirOwn) {
  Canvas first = backdrop_canvas(kBackdropBlue, 0.1f);
  ASSERT_EQ(first.width, 144u);
  ASSERT_EQ(first.height, 81u);
  const Canvas cached = render_backdrop(kBackdropBlue, 144, 81, 0.1f);
  // Its own array from the start, every segment standing for the cached picture's pixels.
  EXPECT_TRUE(first.pixels.unique() && !first.pixels.same_as(cached.pixels));
  EXPECT_EQ(first.pixels.spans()->held.load(), first.pixels.spans()->is_held.size());
  EXPECT_TRUE(same_pixels(first, cached));

  recycle_canvas(std::move(first));
  EXPECT_EQ(spare_pixel_count(), 144u * 81u);
  Canvas drawn = backdrop_canvas(kBackdropBlue, 0.1f);  // on the spare array
  EXPECT_EQ(spare_pixel_count(), 0u);
  fill_circle(drawn, 20, 20, 6, rgb8(250, 10, 10, 0.5f));  // writes out only what it covers
  EXPECT_LT(drawn.pixels.spans()->held.load(), drawn.pixels.spans()->is_held.size());
  fill_round_rect(drawn, -1, 50, 146, 9, 0, rgb8(10, 250, 10, 0.3f));  // translucent whole rows
  Canvas plain = cached;
  fill_circle(plain, 20, 20, 6, rgb8(250, 10, 10, 0.5f));
  fill_round_rect(plain, -1, 50, 146, 9, 0, rgb8(10, 250, 10, 0.3f));
  EXPECT_TRUE(same_pixels(drawn, plain));
  EXPECT_FALSE(same_pixels(drawn, cached));  // the cached picture itself is never drawn on
  recycle_canvas(std::move(drawn));

  // A spare of another size is left for later.
  Canvas larger = backdrop_canvas(kBackdropBlue, 0.2f);
  EXPECT_EQ(larger.width, 288u);
  EXPECT_EQ(spare_pixel_count(), 144u * 81u);
  EXPECT_TRUE(same_pixels(larger, render_backdrop(kBackdropBlue, 288, 162, 0.2f)));
}

// The scaled size is 0.144 by 0.081 pixels, which would come to zero without the lower limit.
TEST_F(Backdrop, SizeIsAtLeastOnePixel) {
  const Canvas tiny = backdrop_canvas(kBackdropGrey, 0.0001f);
  EXPECT_EQ(tiny.width, 1u);
  EXPECT_EQ(tiny.height, 1u);
}

}  // namespace
}  // namespace ach
