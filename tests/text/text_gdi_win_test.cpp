// GDI text as the product draws it: Liberation Sans stands in for Arial and Segoe UI under Wine, and
// the prefix links Droid Sans Fallback for Chinese.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/utf.h"
#include "text/text.h"

namespace ach {
namespace {

// Checks text measuring and drawing against real GDI, first loosely by plausible widths and ink,
// then exactly against by_hand, which repeats the procedure with direct GDI calls. The later tests
// use those measurements to judge ellipsis cuts, font linking, cache entries and the pixels that
// reach a canvas. Glyph source, caches and face flag outlive a test, so the fixture resets them
// before each one; the font count checked further down relies on starting from zero.
class GdiText : public ::testing::Test {
 protected:
  void SetUp() override {
    set_glyph_source(nullptr);
    clear_text_caches();
    set_font_face_flag(false);
  }
};

// A column counts once, at its first pixel above 64, about a quarter of full ink, so faint
// antialiased edges are left out.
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
// The mask must not be empty, since max_element would then return end().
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
    // Widths are whole device pixels halved: 101 gives 50.5. Doubling a float is exact, so plain
    // equality works.
    EXPECT_EQ(w * 2, static_cast<float>(static_cast<int>(w * 2))) << "half device pixels";
    SharedTextBitmap b = rasterise_text(c.text, 20, 400);
    // The surface is the double-size extent plus the 2-pixel margin and rounding, halved.
    EXPECT_GE(static_cast<float>(b->width), w + 2) << c.text;
    // An extent of 200 device pixels gives w = 100 and a mask of 102, exactly w + 2; 201 gives w =
    // 100.5 and a mask of 103.
    EXPECT_LE(static_cast<float>(b->width), w + 4) << c.text;
    EXPECT_GE(b->height, 20u) << c.text;
    EXPECT_LE(b->height, 30u) << c.text;
    EXPECT_GE(max_ink(*b), 200) << c.text;
    EXPECT_GT(ink_columns(*b), static_cast<int>(w * 0.5f)) << c.text;
    EXPECT_EQ(b->mask[0], 0) << "the 2-pixel left margin stays clear";
  }
}

// The whole road by hand with GDI: a font at double size, DT_CALCRECT for the width, a 32-bit top-down
// DIB section of the even-rounded extent, white text from x = 2, and the rounded mean of each 2 x 2
// block of the green channel. The cached results must be these very numbers and bytes.
struct HandMade {
  float width = 0;
  uint32_t mask_w = 0, mask_h = 0;
  std::vector<uint8_t> mask;
};
// If the DIB section can't be made, the width is still set but the mask stays empty, which the
// caller asserts against before comparing.
HandMade by_hand(const std::string& text, float size, uint16_t weight, bool segoe) {
  HandMade out;
  const std::wstring wide = widen(text);
  // A negative height asks GDI for the character height rather than the cell height; size 20
  // becomes -40.
  HFONT font = CreateFontW(-static_cast<int>(std::round(size * 2)), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0,
                           segoe ? L"Segoe UI" : L"Arial");
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old_font = SelectObject(dc, font);
  RECT r{0, 0, 0, 0};
  // DT_CALCRECT only fills in r and draws nothing. DT_NOPREFIX keeps the "&" of one test text a
  // visible character instead of an underline mark.
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  const int w2 = r.right - r.left, h2 = r.bottom - r.top;
  out.width = static_cast<float>(w2) * 0.5f;
  // Integer division rounds down to even: a width of 101 gives 106 / 2 * 2 = 106, a height of 45
  // gives 46. The max with 1 keeps both sides above zero for an empty extent.
  const int W = (std::max(w2, 1) + 5) / 2 * 2, H = (std::max(h2, 1) + 1) / 2 * 2;
  BITMAPINFO bi;
  std::memset(&bi, 0, sizeof bi);
  bi.bmiHeader.biSize = 40;
  bi.bmiHeader.biWidth = W;
  // Negative means top-down, so row y begins at pixel y * W; at 32 bits a pixel the rows have no
  // padding.
  bi.bmiHeader.biHeight = -H;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib && bits) {
    HGDIOBJ old_bmp = SelectObject(dc, dib);
    // Text is drawn with a transparent background, so whatever is here stays between the strokes;
    // it has to be black.
    std::memset(bits, 0, static_cast<size_t>(W) * H * 4);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    RECT box{2, 0, W, H};
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &box, DT_SINGLELINE | DT_NOPREFIX);
    // GDI may batch drawing calls, so they must be flushed before the pixels are read through the
    // pointer.
    GdiFlush();
    const uint8_t* px = static_cast<const uint8_t*>(bits);
    // The bytes of a pixel run blue, green, red, unused, hence the + 1.
    auto green = [&](int x, int y) { return static_cast<unsigned>(px[(static_cast<size_t>(y) * W + x) * 4 + 1]); };
    out.mask_w = W / 2;
    out.mask_h = H / 2;
    for (int y = 0; y < H / 2; ++y)
      for (int x = 0; x < W / 2; ++x)
        out.mask.push_back(static_cast<uint8_t>(
            (green(2 * x, 2 * y) + green(2 * x + 1, 2 * y) + green(2 * x, 2 * y + 1) + green(2 * x + 1, 2 * y + 1) + 2) / 4));
    // A bitmap must be out of the DC before it can be deleted; the font below follows the same
    // order.
    SelectObject(dc, old_bmp);
    DeleteObject(dib);
  }
  SelectObject(dc, old_font);
  DeleteObject(font);
  DeleteDC(dc);
  return out;
}

TEST_F(GdiText, MeasuresAndMasksAreExactlyTheDoubleSizeGdiProcedure) {
  struct Case {
    const char* text;
    float size;  // 10.25 rounds to 21 device pixels, 13.75 to 28
    uint16_t weight;
    bool segoe;
  } cases[] = {
      {"Achievements", 20, 400, false},    {"Grand Theft Auto & Co", 13.75f, 700, true},
      {"Достижение", 10.25f, 600, false},  {"成就解锁", 18, 500, true},
      {"Wg|ji â¦", 16.5f, 400, false},
  };
  for (const Case& c : cases) {
    // measure_text and rasterise_text take no face argument and read this thread's flag, while
    // by_hand is told the face directly.
    FontFaceScope face(c.segoe);
    const HandMade want = by_hand(c.text, c.size, c.weight, c.segoe);
    ASSERT_FALSE(want.mask.empty()) << c.text;
    EXPECT_EQ(measure_text(c.text, c.size, c.weight), want.width) << c.text;
    SharedTextBitmap got = rasterise_text(c.text, c.size, c.weight);
    ASSERT_EQ(got->width, want.mask_w) << c.text;
    ASSERT_EQ(got->height, want.mask_h) << c.text;
    EXPECT_TRUE(got->mask == want.mask) << c.text;
  }
}

// The ellipsis keeps the longest prefix that fits: one more character (trailing blanks removed) with
// "…" would be wider than the box.
TEST_F(GdiText, EllipsisKeepsTheLongestPrefixThatFits) {
  for (const char* text : {"A rather long achievement name", "Очень длинное название достижения",
                           "这是一个非常长的成就名称", "Spaces   before the cut"}) {
    for (float max_w : {40.0f, 90.0f, 130.0f}) {
      const std::string fitted = fit_with_ellipsis(text, 16, 400, max_w);
      // "…" is three bytes in UTF-8; a shorter result would make size() - 3 wrap around.
      ASSERT_GE(fitted.size(), 3u);
      ASSERT_EQ(fitted.substr(fitted.size() - 3), "\xE2\x80\xA6") << text;
      const std::string kept = fitted.substr(0, fitted.size() - 3);
      EXPECT_LE(measure_text(fitted, 16, 400), max_w) << text << " in " << max_w;
      const std::string_view all(text);
      ASSERT_EQ(all.substr(0, kept.size()), kept) << text;
      // The next longer candidate: past the blanks that were trimmed, one more character, with "…".
      size_t i = kept.size();
      // utf8_next moves the index it is given, so a copy is advanced and kept only if the
      // character was a blank. With "Spaces" kept, i goes from 6 to 9 and the candidate becomes
      // "Spaces   b…".
      while (i < all.size()) {
        size_t next = i;
        if (!is_unicode_space(utf8_next(all, next))) break;
        i = next;
      }
      if (i < all.size()) {
        utf8_next(all, i);
        const std::string longer = std::string(all.substr(0, i)) + "\xE2\x80\xA6";
        EXPECT_GT(measure_text(longer, 16, 400), max_w) << text << " in " << max_w << ": " << longer;
      }
    }
  }
}

TEST_F(GdiText, ChineseComesFromTheLinkedFontNotMissingGlyphBoxes) {
  // Missing glyphs all draw the same box; real ideographs differ.
  SharedTextBitmap a = rasterise_text("中", 24, 400), b = rasterise_text("文", 24, 400);
  // The masks are compared index by index, which needs equal dimensions.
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
    // Only a positive width is asked for, because both faces may resolve to the same substitute
    // font and measure alike.
    EXPECT_GT(measure_text("Achievements", 20, 400), 0);
  }
  // Arial at 700, Arial at 400 and Segoe UI at 400; the repeated Arial 400 call reuses its entry.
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
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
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
  // The bounds start inverted, so the first inked pixel sets all four.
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
  // What is centred is the mask with its full line height, so the ink itself may sit slightly off
  // the middle.
  EXPECT_NEAR((min_y + max_y) / 2.0f, 30.0f, 4.0f);

  Canvas two(120, 60);
  draw_text_fit(two, "Открыть все достижения", 0, 0, 120, 60, 20, 400, Rgba{1, 1, 1, 1}, kAlignLeft);
  int top = 0, bottom = 0;
  for (uint32_t y = 0; y < 60; ++y) {
    // The conditional yields the counter itself, so += adds to whichever half of the 60-row box
    // the pixel is in.
    for (uint32_t x = 0; x < 120; ++x) (y < 30 ? top : bottom) += two.at(x, y).a > 0.5f;
  }
  EXPECT_GT(top, 30);
  EXPECT_GT(bottom, 30);
}

}  // namespace
}  // namespace ach
