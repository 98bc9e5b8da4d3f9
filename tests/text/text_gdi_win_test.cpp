// GDI text as the product draws it: Liberation Sans stands in for Arial and Segoe UI under Wine, and
// the prefix links Droid Sans Fallback for Chinese.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "text/text.h"

namespace ach {
namespace {

class GdiText : public ::testing::Test {
 protected:
  void SetUp() override {
    set_glyph_source(nullptr);
    clear_text_caches();
    set_font_face_flag(false);
  }
};

int ink_columns(const TextBitmap& b) {
  int n = 0;
  for (uint32_t x = 0; x < b.width; ++x) {
    for (uint32_t y = 0; y < b.height; ++y) {
      if (b.mask[y * b.width + x] > 64) {
        ++n;
        break;
      }
    }
  }
  return n;
}
uint8_t max_ink(const TextBitmap& b) { return *std::max_element(b.mask.begin(), b.mask.end()); }

TEST_F(GdiText, MeasuresAndRasterisesLatinCyrillicAndChinese) {
  struct Case {
    const char* text;
    float min_w, max_w;  // plausible widths at size 20
  } cases[] = {
      {"Achievements", 90, 150},
      {"Достижения", 80, 150},
      {"成就解锁", 60, 100},  // four ideographs, each about an em
  };
  for (const Case& c : cases) {
    const float w = measure_text(c.text, 20, 400);
    EXPECT_GT(w, c.min_w) << c.text;
    EXPECT_LT(w, c.max_w) << c.text;
    EXPECT_EQ(w * 2, static_cast<float>(static_cast<int>(w * 2))) << "half device pixels";
    SharedTextBitmap b = rasterise_text(c.text, 20, 400);
    // The surface is the double-size extent plus the 2-pixel margin and rounding, halved.
    EXPECT_GE(static_cast<float>(b->width), w + 2) << c.text;
    EXPECT_LE(static_cast<float>(b->width), w + 4) << c.text;
    EXPECT_GE(b->height, 20u) << c.text;
    EXPECT_LE(b->height, 30u) << c.text;
    EXPECT_GE(max_ink(*b), 200) << c.text;
    EXPECT_GT(ink_columns(*b), static_cast<int>(w * 0.5f)) << c.text;
    EXPECT_EQ(b->mask[0], 0) << "the 2-pixel left margin stays clear";
  }
}

TEST_F(GdiText, ChineseComesFromTheLinkedFontNotMissingGlyphBoxes) {
  // Missing glyphs all draw the same box; real ideographs differ.
  SharedTextBitmap a = rasterise_text("中", 24, 400), b = rasterise_text("文", 24, 400);
  ASSERT_EQ(a->width, b->width);
  ASSERT_EQ(a->height, b->height);
  int differing = 0;
  for (size_t i = 0; i < a->mask.size(); ++i) differing += std::abs(a->mask[i] - b->mask[i]) > 64;
  EXPECT_GT(differing, 20);
}

TEST_F(GdiText, HeavierWeightsAreWiderAndTheFaceSwitchKeepsItsOwnEntries) {
  EXPECT_GT(measure_text("Achievements", 20, 700), measure_text("Achievements", 20, 400));
  const float arial = measure_text("Achievements", 20, 400);
  {
    FontFaceScope segoe(true);
    EXPECT_GT(measure_text("Achievements", 20, 400), 0);
  }
  EXPECT_EQ(text_cache_sizes().fonts, 3u);
  EXPECT_EQ(measure_text("Achievements", 20, 400), arial);
}

TEST_F(GdiText, EllipsisesToTheBox) {
  for (const char* text : {"A rather long achievement name", "Очень длинное название достижения",
                           "这是一个非常长的成就名称"}) {
    const std::string fitted = fit_with_ellipsis(text, 16, 400, 90);
    ASSERT_GE(fitted.size(), 3u) << text;
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "\xE2\x80\xA6") << text;
    EXPECT_LE(measure_text(fitted, 16, 400), 90) << text;
    const std::string kept = fitted.substr(0, fitted.size() - 3);
    EXPECT_EQ(std::string(text).rfind(kept, 0), 0u) << text;
    EXPECT_GT(kept.size(), 0u) << text;
    EXPECT_NE(kept.back(), ' ') << text;
  }
  EXPECT_EQ(fit_with_ellipsis("Short", 16, 400, 90), "Short");
}

TEST_F(GdiText, DrawsInkWhereTheBoxSaysAndFitsTwoLines) {
  Canvas c(200, 60);
  const float w = draw_text(c, "Достижение", 10, 10, 180, 40, 18, 600, Rgba{1, 0.5f, 0, 1}, kAlignCentre);
  ASSERT_GT(w, 0);
  uint32_t min_x = 200, max_x = 0, min_y = 60, max_y = 0;
  for (uint32_t y = 0; y < 60; ++y) {
    for (uint32_t x = 0; x < 200; ++x) {
      const Pixel& p = c.at(x, y);
      if (p.a > 0.5f) {
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
        EXPECT_FLOAT_EQ(p.g, p.a * 0.5f);  // the colour, premultiplied
      }
    }
  }
  // Centred in the box (10..190, 10..50) within a couple of pixels.
  EXPECT_NEAR((min_x + max_x) / 2.0f, 100.0f, 4.0f);
  EXPECT_NEAR((min_y + max_y) / 2.0f, 30.0f, 4.0f);

  Canvas two(120, 60);
  draw_text_fit(two, "Открыть все достижения", 0, 0, 120, 60, 20, 400, Rgba{1, 1, 1, 1}, kAlignLeft);
  int top = 0, bottom = 0;
  for (uint32_t y = 0; y < 60; ++y) {
    for (uint32_t x = 0; x < 120; ++x) (y < 30 ? top : bottom) += two.at(x, y).a > 0.5f;
  }
  EXPECT_GT(top, 30);
  EXPECT_GT(bottom, 30);
}

}  // namespace
}  // namespace ach
