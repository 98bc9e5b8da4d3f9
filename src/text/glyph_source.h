// The seam between text layout and the system's font rasteriser.
//
// Layout, caches and blending are portable (text.h); only "measure one line" and "draw one line white
// on black" come from a glyph source: GDI in the product, a deterministic fixed-advance source in the
// workbench so layout can be tested to the pixel.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ach {

// The extent of one line in device pixels (the font's own double-size pixels).
struct GlyphExtent {
  int32_t width = 0;
  int32_t height = 0;
};

// One font at one device pixel height, ready to measure and draw lines.
class GlyphFont {
 public:
  virtual ~GlyphFont() = default;
  // The single-line extent of the text (no prefix processing).
  virtual GlyphExtent measure(std::u16string_view text) = 0;
  // Draws the text white on black into a fresh w × h surface, into the rectangle (2, 0)..(w, h), and
  // hands back the green channel of every surface pixel, row-major from the top (w × h bytes). False
  // when no surface could be had.
  virtual bool render(std::u16string_view text, int32_t w, int32_t h, std::vector<uint8_t>& green) = 0;
};

class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // A font whose em height is `pixel_height` device pixels; `segoe` picks "Segoe UI" over "Arial".
  // Nothing when the source cannot make one at all.
  virtual std::shared_ptr<GlyphFont> create_font(int32_t pixel_height, uint16_t weight, bool segoe) = 0;
};

// The system's rasteriser: GDI in the Windows build, the fixed-advance source elsewhere.
GlyphSource& system_glyph_source();

// Fixed advances, so tests can compute widths by hand. At device pixel height h: a blank (space, tab,
// no-break or ideographic space) advances h / 4, a wide character (U+1100 and up, U+2026 included) h, anything else h / 2, plus one pixel for
// weights of 600 and more (not for blanks). A line is 5h / 4 high. Every other character is drawn as
// a solid box over its advance less one pixel on each side, rows h / 4 to h.
GlyphSource& fixed_glyph_source();

// The source this thread's text uses (the system's unless set). Setting another one empties this
// thread's text caches, so pictures from the two never mix. nullptr goes back to the system's.
GlyphSource& glyph_source();
void set_glyph_source(GlyphSource* source);

}  // namespace ach
