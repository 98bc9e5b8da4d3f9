// Text on the canvas: measured and rasterised by the glyph source at twice the wanted size, reduced to
// an 8-bit coverage mask by averaging 2 × 2 blocks, cached, and blended in any colour.
//
// Everything here belongs to the drawing thread: the face switch and the three caches (fonts,
// widths, masks) are thread-local, so no locks are taken. Each distinct (text, size, weight, face) is
// rasterised once and measured once until its cache fills and is emptied, so redrawing an unchanged
// frame costs only the blend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/canvas.h"
#include "text/glyph_source.h"

namespace ach {

// A coverage mask: width × height bytes, row-major, 0 no ink .. 255 full ink.
struct TextBitmap {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> mask;
};
using SharedTextBitmap = std::shared_ptr<const TextBitmap>;

// The face switch of this thread: set "Segoe UI", clear "Arial". Part of every cache key.
bool font_face_flag();
void set_font_face_flag(bool segoe);

// Sets the face for the life of a picture and puts the old one back.
class FontFaceScope {
 public:
  explicit FontFaceScope(bool segoe) : old_(font_face_flag()) { set_font_face_flag(segoe); }
  ~FontFaceScope() { set_font_face_flag(old_); }
  FontFaceScope(const FontFaceScope&) = delete;
  FontFaceScope& operator=(const FontFaceScope&) = delete;

 private:
  bool old_;
};

// The cached font for round(size × 2) device pixels, this weight and the current face; nothing when
// the glyph source could not make one.
std::shared_ptr<GlyphFont> font_for(float size, uint16_t weight);

// Width in canvas pixels of one line.
float measure_text(std::string_view text, float size, uint16_t weight);

// The mask of one line; a blank 1 × 1 mask when the rasteriser failed.
SharedTextBitmap rasterise_text(std::string_view text, float size, uint16_t weight);

// The text, or its longest prefix (trailing white space removed) followed by "…" that fits.
std::string fit_with_ellipsis(std::string_view text, float size, uint16_t weight, float max_width);

// Text alignment in its box: 0 left, 1 centre, anything else right.
inline constexpr int kAlignLeft = 0;
inline constexpr int kAlignCentre = 1;
inline constexpr int kAlignRight = 2;

// One line, shortened with "…" to the box width and centred vertically in the box. Returns the
// drawn mask's width, 0 when nothing was drawn.
float draw_text(Canvas& canvas, std::string_view text, float x, float y, float box_w, float box_h, float size,
                uint16_t weight, Rgba colour, int align);

// One line, shrunk in half-pixel steps until it fits the box or reaches `min_size`; what is still
// too wide is cut with "…". For short boxes where a second line would crowd what stands below.
void draw_text_shrink(Canvas& canvas, std::string_view text, float x, float y, float box_w, float box_h, float size,
                      float min_size, uint16_t weight, Rgba colour, int align);

// One or two lines (broken near the middle), shrunk in half-pixel steps until each fits the box.
void draw_text_fit(Canvas& canvas, std::string_view text, float x, float y, float box_w, float box_h,
                   float size, uint16_t weight, Rgba colour, int align);

// ---- Cache limits and inspection ----

// A cache is emptied whole when it holds more than this many entries and a new one is to go in.
inline constexpr size_t kFontCacheLimit = 47;
inline constexpr size_t kMeasureCacheLimit = 4095;
inline constexpr size_t kRasterCacheLimit = 2047;

struct TextCacheSizes {
  size_t fonts = 0;
  size_t measures = 0;
  size_t rasters = 0;
};
TextCacheSizes text_cache_sizes();
// Drops every entry of this thread's caches (held masks and fonts stay valid for their holders).
void clear_text_caches();

namespace text_detail {
// The mask from a glyph source's green channel: (w / 2) × (h / 2) bytes, each the rounded mean of
// the 2 × 2 block below it. w and h are even.
TextBitmap reduce_green(const std::vector<uint8_t>& green, uint32_t w, uint32_t h);
// The break of draw_text_fit: the trimmed text before and from the chosen break; false when the
// text stays one line (no candidate, or nothing after the break).
struct LineBreak {
  std::string first, second;
};
bool split_two_lines(std::string_view text, LineBreak& out);
}  // namespace text_detail

}  // namespace ach
