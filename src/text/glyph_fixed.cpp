// The deterministic glyph source: fixed advances and box glyphs, the same on every machine.
#include <algorithm>

#include "text/glyph_source.h"

namespace ach {
namespace {

// Needs i < s.size() and moves i past one unit, or two for a surrogate pair: D83D DE00 gives
// 0x10000 + 0xF400 + 0x200 = 0x1F600. An unpaired surrogate comes back unchanged.
char32_t next_code_point(std::u16string_view s, size_t& i) {
  const char16_t u = s[i++];
  if (u >= 0xD800 && u <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
    const char16_t l = s[i++];
    return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (l - 0xDC00);
  }
  return u;
}

bool is_blank(char32_t c) { return c == U' ' || c == U'\t' || c == 0xA0 || c == 0x3000; }

class FixedFont final : public GlyphFont {
 public:
  // A negative height becomes 0, so no advance is negative.
  FixedFont(int32_t h, uint16_t weight) : h_(std::max(h, 0)), bold_(weight >= 600) {}

  // Shared by measure() and render() so their spacing agrees. At height 16 a blank takes 4, a
  // character from 0x1100 up 16, others 8; bold widens only non-blanks.
  int32_t advance(char32_t c) const {
    if (is_blank(c)) return h_ / 4;
    if (c >= 0x1100) return h_ + (bold_ ? 1 : 0);
    return h_ / 2 + (bold_ ? 1 : 0);
  }

  GlyphExtent measure(std::u16string_view text) override {
    int32_t w = 0;
    for (size_t i = 0; i < text.size();) w += advance(next_code_point(text, i));
    return {w, h_ * 5 / 4};
  }

  bool render(std::u16string_view text, int32_t w, int32_t h, std::vector<uint8_t>& green) override {
    if (w <= 0 || h <= 0) return false;
    green.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    // This two-pixel inset is not part of the width measure() returns.
    int32_t pen = 2;
    const int32_t top = std::min(h_ / 4, h), bottom = std::min(h_, h);
    for (size_t i = 0; i < text.size();) {
      const char32_t c = next_code_point(text, i);
      const int32_t a = advance(c);
      if (!is_blank(c)) {
        // One pixel stays clear on each side: pen 2 and advance 8 fill columns 3 to 8. Clamping to
        // the bitmap keeps writes inside the row.
        const int32_t x0 = std::max(pen + 1, 0), x1 = std::min(pen + a - 1, w);
        for (int32_t y = top; y < bottom; ++y) {
          for (int32_t x = x0; x < x1; ++x) green[static_cast<size_t>(y) * w + x] = 255;
        }
      }
      pen += a;
    }
    return true;
  }

 private:
  int32_t h_;
  bool bold_;
};

class FixedSource final : public GlyphSource {
 public:
  std::shared_ptr<GlyphFont> create_font(int32_t pixel_height, uint16_t weight, bool) override {
    return std::make_shared<FixedFont>(pixel_height, weight);
  }
};

}  // namespace

GlyphSource& fixed_glyph_source() {
  static FixedSource source;
  return source;
}

#ifndef _WIN32
// Other platforms share the same object, so both accessors give identical output.
GlyphSource& system_glyph_source() { return fixed_glyph_source(); }
#endif

}  // namespace ach
