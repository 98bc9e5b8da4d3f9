// Text and picture drawing per call, with everything cached as on a steady frame: the line's width and
// mask come from the caches, so what is timed is the lookup and the blend.
#include <benchmark/benchmark.h>

#include <string>

#include "gfx/image.h"
#include "text/text.h"

namespace ach {
namespace {

const char kLine[] = "Unlocked: Master of the Roads!";  // 30 characters
static_assert(sizeof kLine - 1 == 30);

void BM_DrawTextCached(benchmark::State& state) {
  set_glyph_source(&fixed_glyph_source());
  Canvas c(400, 40, Pixel{0.1f, 0.1f, 0.1f, 1});
  draw_text(c, kLine, 8, 0, 384, 40, 16, 600, Rgba{1, 1, 1, 1}, kAlignLeft);  // fills the caches
  for (auto _ : state) {
    benchmark::DoNotOptimize(draw_text(c, kLine, 8, 0, 384, 40, 16, 600, Rgba{1, 1, 1, 0.9f}, kAlignLeft));
    benchmark::ClobberMemory();
  }
  state.SetLabel("fixed glyphs, 16 px: mask " + std::to_string(rasterise_text(kLine, 16, 600)->width) + " x " +
                 std::to_string(rasterise_text(kLine, 16, 600)->height));
}
BENCHMARK(BM_DrawTextCached);

// Glyphs with ink the way anti-aliased text has it: strokes, partial edges and gaps in an irregular
// pattern, so the blend sees the mix of empty and inked mask bytes that real lines give.
class InkSource final : public GlyphSource {
 public:
  class Font final : public GlyphFont {
   public:
    explicit Font(std::shared_ptr<GlyphFont> inner) : inner_(std::move(inner)) {}
    GlyphExtent measure(std::u16string_view t) override { return inner_->measure(t); }
    bool render(std::u16string_view t, int32_t w, int32_t h, std::vector<uint8_t>& g) override {
      if (!inner_->render(t, w, h, g)) return false;
      uint32_t seed = 12345;
      for (uint8_t& v : g) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t r = seed >> 24;
        v = v == 0 ? 0 : r < 150 ? 0 : r < 200 ? static_cast<uint8_t>(r) : 255;
      }
      return true;
    }

   private:
    std::shared_ptr<GlyphFont> inner_;
  };
  std::shared_ptr<GlyphFont> create_font(int32_t px, uint16_t weight, bool segoe) override {
    return std::make_shared<Font>(fixed_glyph_source().create_font(px, weight, segoe));
  }
};

void BM_DrawTextCachedIrregularInk(benchmark::State& state) {
  static InkSource ink;
  set_glyph_source(&ink);
  Canvas c(400, 40, Pixel{0.1f, 0.1f, 0.1f, 1});
  draw_text(c, kLine, 8, 0, 384, 40, 16, 600, Rgba{1, 1, 1, 1}, kAlignLeft);
  for (auto _ : state) {
    benchmark::DoNotOptimize(draw_text(c, kLine, 8, 0, 384, 40, 16, 600, Rgba{1, 1, 1, 0.9f}, kAlignLeft));
    benchmark::ClobberMemory();
  }
  set_glyph_source(nullptr);
}
BENCHMARK(BM_DrawTextCachedIrregularInk);

void BM_MeasureTextCached(benchmark::State& state) {
  set_glyph_source(&fixed_glyph_source());
  measure_text(kLine, 16, 600);
  for (auto _ : state) benchmark::DoNotOptimize(measure_text(kLine, 16, 600));
}
BENCHMARK(BM_MeasureTextCached);

Image icon128() {
  Image img;
  img.width = img.height = 128;
  img.pixels.resize(128 * 128);
  for (uint32_t y = 0; y < 128; ++y) {
    for (uint32_t x = 0; x < 128; ++x) {
      const bool edge = x < 4 || y < 4 || x > 123 || y > 123;  // a transparent margin, as the icons have
      img.pixels[x + y * 128] = rgba_unit(static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 2), 90,
                                          edge ? 0 : 255);
    }
  }
  return img;
}

void BM_DrawImage128To56(benchmark::State& state) {
  const Image img = icon128();
  const bool grey = state.range(0) != 0;
  Canvas c(80, 80, Pixel{0.1f, 0.1f, 0.1f, 1});
  for (auto _ : state) {
    draw_image(c, img, 12, 12, 56, 10, grey);
    benchmark::ClobberMemory();
  }
  state.SetLabel(grey ? "grey" : "colour");
}
BENCHMARK(BM_DrawImage128To56)->Arg(0)->Arg(1);

}  // namespace
}  // namespace ach

BENCHMARK_MAIN();
