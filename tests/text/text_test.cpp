// Layout, ellipsis, caches and blending of text, over the fixed-advance glyph source so every width
// and pixel can be worked out by hand. At size 10 the source's fonts are 20 device pixels high: a
// letter is 5 canvas pixels wide, a space 2.5, a wide character or "…" 10, and a mask 13 rows high.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "gfx/row_spans.h"
#include "text/text.h"

namespace ach {
namespace {

// Counts what reaches the rasteriser, so cache hits can be told from misses.
class CountingSource final : public GlyphSource {
 public:
  class Font final : public GlyphFont {
   public:
    Font(CountingSource& owner, std::shared_ptr<GlyphFont> inner) : owner_(owner), inner_(std::move(inner)) {}
    GlyphExtent measure(std::u16string_view t) override {
      ++owner_.measures;
      return inner_->measure(t);
    }
    bool render(std::u16string_view t, int32_t w, int32_t h, std::vector<uint8_t>& g) override {
      ++owner_.renders;
      return owner_.fail_render ? false : inner_->render(t, w, h, g);
    }

   private:
    CountingSource& owner_;
    std::shared_ptr<GlyphFont> inner_;
  };
  std::shared_ptr<GlyphFont> create_font(int32_t px, uint16_t weight, bool segoe) override {
    ++fonts;
    return std::make_shared<Font>(*this, fixed_glyph_source().create_font(px, weight, segoe));
  }
  int fonts = 0, measures = 0, renders = 0;
  bool fail_render = false;
};

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_glyph_source(&source);
    clear_text_caches();
    set_font_face_flag(false);
  }
  void TearDown() override { set_glyph_source(nullptr); }
  CountingSource source;
};

const Rgba kWhite{1, 1, 1, 1};

bool same_pixels(const Canvas& a, const Canvas& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (size_t i = 0; i < a.pixel_count(); ++i) {
    if (!(a.data()[i] == b.data()[i])) return false;
  }
  return true;
}

TEST_F(TextTest, MeasuresWithTheSourcesAdvancesAtDoubleSize) {
  struct Case {
    const char* text;
    float size;
    uint16_t weight;
    float width;
  } cases[] = {
      {"abc", 10, 400, 15},           {"a b", 10, 400, 12.5f},  {"Привет", 10, 400, 30},
      {"中文", 10, 400, 20},          {"abc", 10, 700, 16.5f},  {"abc", 10.2f, 400, 15},  // round(20.4) = 20
      {"abc", 10.3f, 400, 15},  // 21 device pixels: letters still advance 10
      {"", 10, 400, 0},         {"\xE2\x80\xA6", 7, 400, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(measure_text(c.text, c.size, c.weight), c.width) << c.text << " @" << c.size;
  }
  EXPECT_EQ(measure_text("ab", 10.8f, 400), 11.0f);  // round(21.6) = 22
}

TEST_F(TextTest, ReducesTwoByTwoGreenBlocksWithRounding) {
  // Block sums 2, 1 and 1019 (+2, /4) give 1, 0 and 255.
  std::vector<uint8_t> g = {1, 1, 1, 0, 255, 255,  //
                            0, 0, 0, 0, 255, 254};
  TextBitmap b = text_detail::reduce_green(g, 6, 2);
  ASSERT_EQ(b.width, 3u);
  ASSERT_EQ(b.height, 1u);
  EXPECT_EQ(b.mask, (std::vector<uint8_t>{1, 0, 255}));
}

TEST_F(TextTest, RasterisesAtDoubleSizeIntoAnEvenSurfaceAndHalvesIt) {
  // "ab": 20 x 25 device pixels; surface (20 + 5) and (25 + 1) rounded down to even, 24 x 26.
  SharedTextBitmap b = rasterise_text("ab", 10, 400);
  ASSERT_EQ(b->width, 12u);
  ASSERT_EQ(b->height, 13u);
  auto at = [&](int x, int y) { return b->mask[y * b->width + x]; };
  // 'a' is the box x 3..10, y 5..19 of the surface (drawn from x = 2).
  EXPECT_EQ(at(0, 5), 0);
  EXPECT_EQ(at(1, 2), 64);   // one of four surface pixels inked
  EXPECT_EQ(at(1, 3), 128);  // two of four
  EXPECT_EQ(at(2, 2), 128);
  EXPECT_EQ(at(2, 3), 255);
  EXPECT_EQ(at(2, 9), 255);
  EXPECT_EQ(at(2, 10), 0);
  EXPECT_EQ(at(5, 5), 128);  // right edge of 'a' ...
  EXPECT_EQ(at(6, 5), 128);  // ... and left edge of 'b'
}

TEST_F(TextTest, FitsWithEllipsisByBisection) {
  struct Case {
    const char* text;
    float max_width;
    const char* expect;
  } cases[] = {
      {"abcdef", 30, "abcdef"},         // fits exactly
      {"abcdef", 29, "abc\xE2\x80\xA6"},  // 3 x 5 + 10
      {"ab cd", 20, "ab\xE2\x80\xA6"},   // the kept prefix "ab " loses its trailing space
      {"abcdef", 9, "\xE2\x80\xA6"},     // not even "…" fits: "…" alone
      {"", 0, ""},
      {"中文字", 25, "中\xE2\x80\xA6"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit_with_ellipsis(c.text, 10, 400, c.max_width), c.expect) << c.text << " in " << c.max_width;
  }
}

TEST_F(TextTest, DrawsAlignedAndVerticallyCentredWithTheMaskOneColumnLeft) {
  struct Case {
    int align;
    int left;  // X = round(left edge)
  } cases[] = {{kAlignLeft, 10}, {kAlignCentre, 29}, {kAlignRight, 48}, {7, 48}};
  for (const Case& c : cases) {
    Canvas canvas(100, 30);
    ASSERT_EQ(draw_text(canvas, "ab", 10, 0, 50, 30, 10, 400, kWhite, c.align), 12.0f);
    // Y = round((30 - 13) / 2) = 9; mask column k lands on X - 1 + k.
    const int X = c.left - 1, Y = 9;
    EXPECT_EQ(canvas.at(X + 2, Y + 3).a, 1.0f) << c.align;
    EXPECT_EQ(canvas.at(X + 1, Y + 3).a, 128.0f / 255.0f) << c.align;
    EXPECT_EQ(canvas.at(X + 2, Y + 3).r, 1.0f);
    EXPECT_EQ(canvas.at(X + 2, Y + 2).a, 128.0f / 255.0f);
    EXPECT_EQ(canvas.at(X, Y + 3).a, 0.0f);
    EXPECT_EQ(canvas.at(X + 2, Y + 1).a, 0.0f);
  }
}

TEST_F(TextTest, BlendsWithColourAlphaAndCanvasOpacity) {
  Canvas canvas(40, 20, Pixel{0, 0, 1, 1});
  canvas.opacity = 0.5f;
  draw_text(canvas, "a", 0, 0, 40, 20, 10, 400, Rgba{1, 0, 0, 0.5f}, kAlignLeft);
  // Y = round((20 - 13) / 2) = 4 (3.5 rounds away from zero); full ink at mask (2, 3).
  const Pixel p = canvas.at(-1 + 2, 4 + 3);
  const float k = 1.0f * 0.5f * 0.5f;
  EXPECT_EQ(p.r, 1.0f * k);
  EXPECT_EQ(p.b, (1.0f - k) * 1.0f);
  EXPECT_EQ(p.a, k + (1.0f - k) * 1.0f);
}

// A text opens only the pixels it inks: segments of a flat canvas around it stay one colour, and
// the picture is the one drawn into a plain array.
TEST_F(TextTest, DrawsOnHeldSegmentsAsOnAPlainArrayAndLeavesTheRestHeld) {
  const Pixel fill{0.1f, 0.2f, 0.3f, 1};
  Canvas held(200, 40, fill), plain(200, 40);
  plain.pixels = PixelArray(plain.pixel_count(), fill);
  const size_t before = held.pixels.spans()->held.load();
  for (Canvas* c : {&held, &plain}) {
    draw_text(*c, "ab", 30, 0, 60, 40, 10, 400, Rgba{1, 0.5f, 0, 0.75f}, kAlignLeft);
    draw_text(*c, "b", -3, -4, 20, 20, 10, 700, kWhite, kAlignLeft);  // partly off the canvas
  }
  const size_t after = held.pixels.spans()->held.load();
  EXPECT_LT(after, before);
  EXPECT_GT(after, before * 9 / 10);  // the two texts touch a few segments of their inked rows
  EXPECT_EQ(std::memcmp(held.data(), plain.data(), held.pixel_count() * sizeof(Pixel)), 0);
}

TEST_F(TextTest, NoAlphaOrOpacityLeavesEveryPixelAlone) {
  const Pixel fill{-0.0f, 0.25f, 0.5f, 0.75f};
  for (auto [alpha, opacity] : {std::pair{0.0f, 1.0f}, {1.0f, 0.0f}, {-1.0f, 1.0f}}) {
    Canvas canvas(40, 20, fill);
    canvas.opacity = opacity;
    draw_text(canvas, "ab", 0, 0, 40, 20, 10, 400, Rgba{1, 1, 1, alpha}, kAlignLeft);
    for (size_t i = 0; i < canvas.pixel_count(); ++i) {
      ASSERT_EQ(std::memcmp(&canvas.data()[i], &fill, sizeof fill), 0) << alpha << " " << opacity;
    }
  }
}

TEST_F(TextTest, DrawsNothingForEmptyTextOrNoBox) {
  Canvas canvas(40, 20);
  EXPECT_EQ(draw_text(canvas, "ab", 0, 0, 0, 20, 10, 400, kWhite, 0), 0.0f);
  EXPECT_EQ(draw_text(canvas, "ab", 0, 0, -5, 20, 10, 400, kWhite, 0), 0.0f);
  EXPECT_EQ(draw_text(canvas, "", 0, 0, 40, 20, 10, 400, kWhite, 0), 0.0f);
  for (size_t i = 0; i < canvas.pixel_count(); ++i) ASSERT_EQ(canvas.data()[i].a, 0.0f);
  EXPECT_EQ(source.renders, 0);
}

TEST_F(TextTest, ANarrowBoxDrawsThePrefixWithEllipsisAndATinyOneStillDrawsIt) {
  Canvas a(80, 20), b(80, 20);
  // "abc…" is 50 device pixels wide: surface 54, mask 27.
  EXPECT_EQ(draw_text(a, "abcdef", 0, 0, 29, 20, 10, 400, kWhite, 0), 27.0f);
  draw_text(b, "abc\xE2\x80\xA6", 0, 0, 80, 20, 10, 400, kWhite, 0);
  EXPECT_TRUE(same_pixels(a, b));
  Canvas c(80, 20), d(80, 20);
  EXPECT_GT(draw_text(c, "abcdef", 0, 0, 3, 20, 10, 400, kWhite, 0), 3.0f);
  draw_text(d, "\xE2\x80\xA6", 0, 0, 80, 20, 10, 400, kWhite, 0);
  EXPECT_TRUE(same_pixels(c, d));
}

TEST_F(TextTest, TextPartlyOffTheCanvasLosesOnlyTheColumnsAndRowsOutside) {
  for (float dy : {0.0f, -8.0f, 12.0f}) {
    Canvas off(30, 20), wide(40, 40);
    // A box 21 high centres the 13-row mask at a whole 4 rows, so both land alike.
    draw_text(off, "abcd", -4, dy, 60, 21, 10, 400, kWhite, 0);
    draw_text(wide, "abcd", 6, dy + 10, 60, 21, 10, 400, kWhite, 0);
    for (uint32_t y = 0; y < 20; ++y) {
      for (uint32_t x = 0; x < 30; ++x) ASSERT_EQ(off.at(x, y), wide.at(x + 10, y + 10)) << x << "," << y;
    }
  }
}

TEST_F(TextTest, ACanvasWhoseSizeDisagreesWithItsArrayIsLeftAlone) {
  Canvas lying(4, 4);
  lying.width = 80;
  lying.height = 30;
  draw_text(lying, "abcdef", 0, 0, 80, 30, 10, 400, kWhite, kAlignLeft);  // would write past the 16 pixels
  for (size_t i = 0; i < lying.pixels.size(); ++i) EXPECT_EQ(lying.data()[i].a, 0.0f);
}

TEST_F(TextTest, FailedRasterGivesABlankMaskThatDrawsNothing) {
  source.fail_render = true;
  SharedTextBitmap b = rasterise_text("ab", 10, 400);
  EXPECT_EQ(b->width, 1u);
  EXPECT_EQ(b->height, 1u);
  EXPECT_EQ(b->mask, std::vector<uint8_t>{0});
}

// draw_text_fit's result, worked out line by line through draw_text.
struct FitCase {
  const char* text;
  float box_w, box_h, size;
  std::vector<std::string> lines;
  float s;  // the size both lines are drawn at
};

TEST_F(TextTest, FitBreaksNearTheMiddleAndShrinks) {
  const FitCase cases[] = {
      // Too wide: break at the space nearest the middle.
      {"aaaa bbbb", 30, 40, 10, {"aaaa", "bbbb"}, 10},
      {"aa bbbbb cc dd", 40, 40, 10, {"aa bbbbb", "cc dd"}, 10},
      // No space at all: any character position; "一二" / "三四五".
      {"一二三四五", 30, 40, 10, {"一二", "三四五"}, 10},
      // Fits on one line: drawn as is, at min(size, 0.86 x box h).
      {"abc", 30, 10, 10, {"abc"}, 8.6f},
      // One word and a trailing space: line 2 would be empty, so one line shrinking to 2.
      {"abcdefghijkl ", 10, 40, 10, {"abcdefghijkl "}, 2},
      // Line 2 needs a smaller size: "bbbbbb" is 27 wide at 9.5 and 9, 24 at 8.5.
      {"aa bbbbbb", 24, 40, 10, {"aa", "bbbbbb"}, 8.5f},
  };
  for (const FitCase& c : cases) {
    clear_text_caches();
    Canvas got(60, 50), want(60, 50);
    draw_text_fit(got, c.text, 5, 3, c.box_w, c.box_h, c.size, 400, kWhite, kAlignCentre);
    const float n = static_cast<float>(c.lines.size());
    const float line_h = std::min(c.box_h / n, 1.14f * c.s);
    const float y0 = 3 + (c.box_h - n * line_h) / 2;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      draw_text(want, c.lines[i], 5, y0 + static_cast<float>(i) * line_h, c.box_w, line_h, c.s, 400, kWhite,
                kAlignCentre);
    }
    EXPECT_TRUE(same_pixels(got, want)) << c.text;
  }
}

TEST_F(TextTest, SplitsOnlyWhereItShould) {
  text_detail::LineBreak br;
  EXPECT_FALSE(text_detail::split_two_lines("a", br));
  EXPECT_FALSE(text_detail::split_two_lines("word ", br));
  ASSERT_TRUE(text_detail::split_two_lines("ab cd ef", br));  // spaces at 2 and 5, middle 4: 5 wins
  EXPECT_EQ(br.first, "ab cd");
  EXPECT_EQ(br.second, "ef");
  ASSERT_TRUE(text_detail::split_two_lines("abc de", br));  // middle 3: the space at 3
  EXPECT_EQ(br.first, "abc");
  EXPECT_EQ(br.second, "de");
  ASSERT_TRUE(text_detail::split_two_lines("a bc d", br));  // spaces at 1 and 4, middle 3: tie-free 4
  EXPECT_EQ(br.second, "d");
  ASSERT_TRUE(text_detail::split_two_lines("ab c", br));  // spaces at 2 only
  EXPECT_EQ(br.first, "ab");
  ASSERT_TRUE(text_detail::split_two_lines("abcd", br));  // no space: any position, middle 2
  EXPECT_EQ(br.first, "ab");
  EXPECT_EQ(br.second, "cd");
  ASSERT_TRUE(text_detail::split_two_lines("a\xE3\x80\x80" "bcdef", br));  // U+3000 but no U+0020
  EXPECT_EQ(br.first, "a\xE3\x80\x80" "b");
}

TEST_F(TextTest, EachTextIsMeasuredAndRasterisedOnce) {
  Canvas canvas(100, 30);
  for (int i = 0; i < 5; ++i) draw_text(canvas, "hello", 0, 0, 100, 30, 10, 400, kWhite, 0);
  EXPECT_EQ(source.renders, 1);
  EXPECT_EQ(source.measures, 2);  // once for the width, once for the surface
  EXPECT_EQ(source.fonts, 1);
}

TEST_F(TextTest, TheFaceIsPartOfEveryKey) {
  measure_text("same", 10, 400);
  rasterise_text("same", 10, 400);
  {
    FontFaceScope segoe(true);
    EXPECT_TRUE(font_face_flag());
    measure_text("same", 10, 400);
    rasterise_text("same", 10, 400);
  }
  EXPECT_FALSE(font_face_flag());
  const TextCacheSizes sizes = text_cache_sizes();
  EXPECT_EQ(sizes.fonts, 2u);
  EXPECT_EQ(sizes.measures, 2u);
  EXPECT_EQ(sizes.rasters, 2u);
}

TEST_F(TextTest, CachesEmptyWholeOnlyPastTheirLimits) {
  const float first = measure_text("t0", 10, 400);
  for (int i = 1; i < 4096; ++i) measure_text("t" + std::to_string(i), 10, 400);
  EXPECT_EQ(text_cache_sizes().measures, 4096u);
  measure_text("one more", 10, 400);
  EXPECT_EQ(text_cache_sizes().measures, 1u);
  EXPECT_EQ(measure_text("t0", 10, 400), first);

  SharedTextBitmap held = rasterise_text("r0", 10, 400);
  for (int i = 1; i < 2048; ++i) rasterise_text("r" + std::to_string(i), 10, 400);
  EXPECT_EQ(text_cache_sizes().rasters, 2048u);
  rasterise_text("one more", 10, 400);
  EXPECT_EQ(text_cache_sizes().rasters, 1u);
  EXPECT_EQ(held->width, rasterise_text("r0", 10, 400)->width);  // a held mask outlives the emptying

  clear_text_caches();
  for (int i = 0; i < 48; ++i) font_for(static_cast<float>(i), 400);
  EXPECT_EQ(text_cache_sizes().fonts, 48u);
  font_for(3, 400);  // a key already there: no emptying
  EXPECT_EQ(text_cache_sizes().fonts, 48u);
  font_for(100, 400);
  EXPECT_EQ(text_cache_sizes().fonts, 1u);
}

TEST_F(TextTest, CachesAndTheFaceBelongToTheirThread) {
  set_font_face_flag(true);
  measure_text("mine", 10, 400);
  TextCacheSizes other{9, 9, 9};
  bool other_face = true;
  std::thread([&] {
    other = text_cache_sizes();
    other_face = font_face_flag();
  }).join();
  EXPECT_EQ(other.fonts + other.measures + other.rasters, 0u);
  EXPECT_FALSE(other_face);
  EXPECT_EQ(text_cache_sizes().measures, 1u);
}

TEST_F(TextTest, ChangingTheSourceEmptiesTheCaches) {
  measure_text("x", 10, 400);
  set_glyph_source(&fixed_glyph_source());
  EXPECT_EQ(text_cache_sizes().measures, 0u);
}

}  // namespace
}  // namespace ach
