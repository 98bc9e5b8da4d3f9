/*
 * Turns UTF-8 text into pictures at double resolution and blends them onto a canvas. The draw
 * functions first settle a line's size or shorten it through the measuring cache, then fetch a
 * coverage bitmap from the raster cache and mix the colour in by that coverage. Fonts are asked
 * for at twice the nominal size, so widths are halved and rendered pixels averaged two by two on
 * the way back. The glyph source, face flag and all three caches belong to the calling thread, so
 * no lock is taken, and a setting made on one thread does not reach another.
 */
#include "text/text.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <unordered_map>

#include "base/utf.h"

namespace ach {
namespace {

struct FontKey {
  int32_t pixels;
  uint16_t weight;
  uint8_t face;
  friend bool operator==(const FontKey&, const FontKey&) = default;
};
struct FontKeyHash {
  size_t operator()(const FontKey& k) const {
    // The inner cast to uint32_t keeps a negative pixel height from sign-extending over the weight
    // and face bits. The three fields then occupy bits 0-31, 32-47 and 48-55 without overlap.
    return std::hash<uint64_t>{}(static_cast<uint64_t>(static_cast<uint32_t>(k.pixels)) |
                                 static_cast<uint64_t>(k.weight) << 32 | static_cast<uint64_t>(k.face) << 48);
  }
};

// Text keys are looked up through a view so a cache hit allocates nothing.
struct TextKeyView {
  std::string_view text;
  // The float's bit pattern, so keys compare exactly and even a NaN size equals itself and is
  // found again.
  uint32_t size_bits;
  uint16_t weight;
  uint8_t face;
};
struct TextKey {
  std::string text;
  uint32_t size_bits;
  uint16_t weight;
  uint8_t face;
  TextKeyView view() const { return {text, size_bits, weight, face}; }
};
struct TextKeyHash {
  using is_transparent = void;
  size_t operator()(const TextKeyView& k) const {
    size_t h = std::hash<std::string_view>{}(k.text);
    uint64_t rest = static_cast<uint64_t>(k.size_bits) | static_cast<uint64_t>(k.weight) << 32 |
                    static_cast<uint64_t>(k.face) << 48;
    return h ^ (std::hash<uint64_t>{}(rest) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  }
  // Goes through the view so that a stored key and a lookup view of the same content hash alike; a
  // difference would make lookups miss.
  size_t operator()(const TextKey& k) const { return (*this)(k.view()); }
};
struct TextKeyEq {
  using is_transparent = void;
  static bool same(const TextKeyView& a, const TextKeyView& b) {
    return a.size_bits == b.size_bits && a.weight == b.weight && a.face == b.face && a.text == b.text;
  }
  bool operator()(const TextKey& a, const TextKey& b) const { return same(a.view(), b.view()); }
  bool operator()(const TextKeyView& a, const TextKey& b) const { return same(a, b.view()); }
  bool operator()(const TextKey& a, const TextKeyView& b) const { return same(a.view(), b); }
};

// The face is part of the cache keys but the source is not, which is why changing the source has
// to empty the caches and changing the face does not. The source is a borrowed pointer: whoever
// sets it keeps it alive. Null means the system's.
struct TextState {
  GlyphSource* source = nullptr;
  bool segoe = false;
  std::unordered_map<FontKey, std::shared_ptr<GlyphFont>, FontKeyHash> fonts;
  std::unordered_map<TextKey, float, TextKeyHash, TextKeyEq> measures;
  std::unordered_map<TextKey, SharedTextBitmap, TextKeyHash, TextKeyEq> rasters;
};

TextState& state() {
  thread_local TextState s;
  return s;
}


TextKeyView key_for(std::string_view text, float size, uint16_t weight) {
  return TextKeyView{text, std::bit_cast<uint32_t>(size), weight, static_cast<uint8_t>(state().segoe ? 1 : 0)};
}


// Fonts are made at double size: 12.5 becomes a 25-pixel font. The clamp keeps huge sizes within
// the range of the narrowing cast.
int32_t device_pixels(float size) {
  const int64_t v = round_saturating(size * 2.0f);
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A single pixel without ink, used when no picture could be made, so callers get a bitmap they can
// dereference and blending it changes nothing.
SharedTextBitmap blank_mask() {
  auto b = std::make_shared<TextBitmap>();
  b->width = 1;
  b->height = 1;
  b->mask.assign(1, 0);
  return b;
}

struct CharSpans {
  std::vector<char32_t> cps;
  std::vector<size_t> starts;  // byte offset of each character; starts[n] = text size
};
// Leaves one more offset than characters, so starts[n] is a valid cut point for n from 0 up to and
// including the character count. The loop relies on utf8_next moving i forward.
CharSpans split_chars(std::string_view text) {
  CharSpans c;
  size_t i = 0;
  while (i < text.size()) {
    c.starts.push_back(i);
    c.cps.push_back(utf8_next(text, i));
  }
  c.starts.push_back(text.size());
  return c;
}

// The first n characters with trailing white space removed, followed by "…".
std::string ellipsised_prefix(std::string_view text, const CharSpans& c, size_t n) {
  while (n > 0 && is_unicode_space(c.cps[n - 1])) --n;
  std::string s(text.substr(0, c.starts[n]));
  s += "\xE2\x80\xA6";
  return s;
}

// Nothing when the text fits as it is.
std::optional<std::string> fit_impl(std::string_view text, float size, uint16_t weight, float max_width) {
  if (text.empty() && max_width >= 0) return std::nullopt;
  if (measure_text(text, size, weight) <= max_width) return std::nullopt;
  const CharSpans c = split_chars(text);
  size_t lo = 0, hi = c.cps.size();
  // Binary search for the longest prefix that fits with its ellipsis, taking width to grow with
  // length. With 10 characters of which 6 fit, mid runs 5, 8, 6, 7 and lo ends at 6. Rounding mid
  // up matters: with lo 3 and hi 4, rounding down would give 3 again and never finish.
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (measure_text(ellipsised_prefix(text, c, mid), size, weight) <= max_width) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  // lo can be 0 without having been measured, so a very narrow box yields the ellipsis alone even
  // if that is too wide.
  return ellipsised_prefix(text, c, lo);
}

typedef float Vec4 __attribute__((vector_size(16)));
// blend_mask copies a whole Pixel to and from a vector with memcpy, which needs the two sizes to
// match.
static_assert(sizeof(Pixel) == sizeof(Vec4));

// Mixes the colour into the canvas by mask coverage, with the mask's top left corner at (X, Y),
// which may lie outside the canvas.
void blend_mask(Canvas& canvas, const TextBitmap& bmp, int64_t X, int64_t Y, Rgba colour) {
  // A canvas whose size fields disagree with its array draws nothing rather than stray, as the shapes do.
  if (canvas.pixels.size() != canvas.pixel_count()) return;
  const int64_t cw = canvas.width, ch = canvas.height;
  // Clips in mask coordinates, upper ends exclusive: with X = -3, a 10-wide mask and a 100-wide
  // canvas, columns 3 to 9 remain.
  const int64_t k0 = std::max<int64_t>(0, -X), k1 = std::min<int64_t>(bmp.width, cw - X);
  const int64_t j0 = std::max<int64_t>(0, -Y), j1 = std::min<int64_t>(bmp.height, ch - Y);
  if (k0 >= k1 || j0 >= j1) return;
  float lut[256];
  // Coverage, canvas opacity and colour alpha are multiplied once per possible mask byte instead
  // of once per pixel.
  for (int c = 0; c < 256; ++c) lut[c] = static_cast<float>(c) / 255.0f * canvas.opacity * colour.a;
  const Vec4 ink = {colour.r, colour.g, colour.b, 1.0f};
  Pixel* px = nullptr;
  for (int64_t j = j0; j < j1; ++j) {
    const uint8_t* row = bmp.mask.data() + static_cast<size_t>(j) * bmp.width;
    // Only the columns this row inks are opened for drawing: the rest of the canvas stays as held.
    int64_t a = k0, b = k1;
    while (a < b && row[a] == 0) ++a;
    while (b > a && row[b - 1] == 0) --b;
    if (a == b) continue;
    px = canvas.write_region(static_cast<int>(X + a), static_cast<int>(Y + j), static_cast<int>(X + b),
                             static_cast<int>(Y + j + 1));
    // The returned pointer is indexed from the canvas's first pixel, not from the region's corner.
    // X can be negative here; adding k, which is at least -X, brings the index back into the row.
    Pixel* out = px + static_cast<size_t>(Y + j) * canvas.width + X;
    for (int64_t k = a; k < b; ++k) {
      // blend_pixel on all four channels at once: the same multiplications and additions per
      // channel (alpha takes 1 × K = K), so the results are bit for bit the scalar ones. As there,
      // K ≤ 0 (no ink, or a colour or opacity of 0) leaves the pixel alone.
      const float K = lut[row[k]];
      // Written as a negated comparison so that a NaN factor is skipped as well.
      if (!(K > 0.0f)) continue;
      Vec4 p;
      std::memcpy(&p, &out[k], sizeof p);
      const Vec4 kk = {K, K, K, K};
      const Vec4 inv = 1.0f - kk;
      const Vec4 q = ink * kk + inv * p;
      std::memcpy(static_cast<void*>(&out[k]), &q, sizeof q);
    }
  }
}

template <typename Map, typename Value>
void insert_limited(Map& map, size_t limit, const TextKeyView& k, Value v) {
  // The check comes before the insertion, so a map can reach limit + 1 entries before it is
  // emptied whole. Bitmaps still held by a caller survive, being shared.
  if (map.size() > limit) map.clear();
  map.emplace(TextKey{std::string(k.text), k.size_bits, k.weight, k.face}, std::move(v));
}

}  // namespace

bool font_face_flag() { return state().segoe; }
void set_font_face_flag(bool segoe) { state().segoe = segoe; }

GlyphSource& glyph_source() {
  GlyphSource* s = state().source;
  return s ? *s : system_glyph_source();
}

void set_glyph_source(GlyphSource* source) {
  TextState& s = state();
  // Setting the same source again keeps the caches.
  if (s.source == source) return;
  clear_text_caches();
  s.source = source;
}

// The font is returned as a shared pointer, so it outlives a later emptying of the cache. A null
// result is cached too, so a font that could not be made is not asked for again until the cache is
// emptied.
std::shared_ptr<GlyphFont> font_for(float size, uint16_t weight) {
  TextState& s = state();
  const FontKey key{device_pixels(size), weight, static_cast<uint8_t>(s.segoe ? 1 : 0)};
  auto it = s.fonts.find(key);
  if (it != s.fonts.end()) return it->second;
  if (s.fonts.size() > kFontCacheLimit) s.fonts.clear();
  std::shared_ptr<GlyphFont> font = glyph_source().create_font(key.pixels, weight, s.segoe);
  s.fonts.emplace(key, font);
  return font;
}

float measure_text(std::string_view text, float size, uint16_t weight) {
  TextState& s = state();
  const TextKeyView key = key_for(text, size, weight);
  auto it = s.measures.find(key);
  if (it != s.measures.end()) return it->second;
  float width = 0;
  if (auto font = font_for(size, weight)) {
    const GlyphExtent e = font->measure(utf8_to_utf16(text));
    // The font measures in double-size pixels, so 21 of them are a width of 10.5.
    width = static_cast<float>(e.width) * 0.5f;
  }
  // Without a font the width 0 is remembered, and such text counts as fitting any box that is not
  // of negative width.
  insert_limited(s.measures, kMeasureCacheLimit, key, width);
  return width;
}

SharedTextBitmap rasterise_text(std::string_view text, float size, uint16_t weight) {
  TextState& s = state();
  const TextKeyView key = key_for(text, size, weight);
  auto it = s.rasters.find(key);
  if (it != s.rasters.end()) return it->second;
  SharedTextBitmap result;
  if (auto font = font_for(size, weight)) {
    const std::u16string wide = utf8_to_utf16(text);
    const GlyphExtent e = font->measure(wide);
    // Adds at least 4 device pixels and makes the width even for the halving: 20 becomes 24 and 21
    // becomes 26. Since render starts at column 2, that leaves 2 on the left and 2 or 3 on the
    // right.
    const int64_t w = (std::max<int64_t>(e.width, 1) + 5) / 2 * 2;
    const int64_t h = (std::max<int64_t>(e.height, 1) + 1) / 2 * 2;
    std::vector<uint8_t> green;
    // reduce_green indexes by w and h without checking, so a buffer of another size must not reach
    // it.
    if (w <= INT32_MAX && h <= INT32_MAX &&
        font->render(wide, static_cast<int32_t>(w), static_cast<int32_t>(h), green) &&
        green.size() == static_cast<size_t>(w) * static_cast<size_t>(h)) {
      result = std::make_shared<TextBitmap>(
          text_detail::reduce_green(green, static_cast<uint32_t>(w), static_cast<uint32_t>(h)));
    }
  }
  // A failure is cached like a picture, so the same text stays blank until the raster cache is
  // emptied.
  if (!result) result = blank_mask();
  insert_limited(s.rasters, kRasterCacheLimit, key, result);
  return result;
}

std::string fit_with_ellipsis(std::string_view text, float size, uint16_t weight, float max_width) {
  std::optional<std::string> fitted = fit_impl(text, size, weight, max_width);
  return fitted ? std::move(*fitted) : std::string(text);
}

// Draws one line, shortened with an ellipsis if too wide, centred vertically in the box. Returns
// the bitmap's width including its padding, or 0 when there was nothing to draw.
float draw_text(Canvas& canvas, std::string_view text, float x, float y, float box_w, float box_h, float size,
                uint16_t weight, Rgba colour, int align) {
  if (text.empty() || !(box_w > 0)) return 0;
  const std::optional<std::string> fitted = fit_impl(text, size, weight, box_w);
  // A view into `fitted` when the text was shortened, so `fitted` has to live until the line is
  // rasterised.
  const std::string_view line = fitted ? std::string_view(*fitted) : text;
  if (line.empty()) return 0;
  const SharedTextBitmap bmp = rasterise_text(line, size, weight);
  const float bw = static_cast<float>(bmp->width), bh = static_cast<float>(bmp->height);
  float left;
  if (align == kAlignLeft) {
    left = x;
  } else if (align == kAlignCentre) {
    left = x + (box_w - bw) / 2;
  } else {
    left = x + box_w - bw;
  }
  const int64_t X = round_saturating(left);
  const int64_t Y = round_saturating(y + (box_h - bh) / 2);
  // The bitmap begins with one blank column, the 2 device pixels of left padding halved; moving it
  // left by one puts the text's origin at X.
  blend_mask(canvas, *bmp, X - 1, Y, colour);
  return bw;
}

void draw_text_shrink(Canvas& canvas, std::string_view text, float x, float y, float box_w, float box_h, float size,
                      float min_size, uint16_t weight, Rgba colour, int align) {
  if (text.empty()) return;
  // Goes down in half steps and stops before passing min_size: from 14 with a minimum of 12, the
  // last size tried is 12. If that is still too wide, draw_text shortens the line.
  float s = size;
  while (s - 0.5f >= min_size && measure_text(text, s, weight) > box_w) s -= 0.5f;
  draw_text(canvas, text, x, y, box_w, box_h, s, weight, colour, align);
}

void draw_text_fit(Canvas& canvas, std::string_view text, float x, float y, float box_w, float box_h,
                   float size, uint16_t weight, Rgba colour, int align) {
  if (text.empty()) return;
  // Owns the two halves that `lines` views, so it must outlive the drawing loop.
  text_detail::LineBreak br;
  std::string_view lines[2] = {text, {}};
  int count = 1;
  // The choice of two lines is made at the requested size, before the box height limits it.
  if (!(measure_text(text, size, weight) <= box_w) && text_detail::split_two_lines(text, br)) {
    lines[0] = br.first;
    lines[1] = br.second;
    count = 2;
  }
  float line_h = box_h / static_cast<float>(count);
  float s = std::min(size, 0.86f * line_h);
  // Both lines share one size: the second continues from what the first needed, and s never grows
  // back.
  for (int i = 0; i < count; ++i) {
    while (s > 2 && measure_text(lines[i], s, weight) > box_w) s -= 0.5f;
  }
  // Draws the lines together when the text has shrunk, and the block is then centred. With box_h
  // 40, two lines and s = 10, line_h falls from 20 to 11.4 and y0 is y + 8.6.
  line_h = std::min(line_h, 1.14f * s);
  const float y0 = y + (box_h - static_cast<float>(count) * line_h) / 2;
  for (int i = 0; i < count; ++i) {
    draw_text(canvas, lines[i], x, y0 + static_cast<float>(i) * line_h, box_w, line_h, s, weight, colour, align);
  }
}

TextCacheSizes text_cache_sizes() {
  const TextState& s = state();
  return {s.fonts.size(), s.measures.size(), s.rasters.size()};
}

void clear_text_caches() {
  TextState& s = state();
  s.fonts.clear();
  s.measures.clear();
  s.rasters.clear();
}

namespace text_detail {

// Averages each 2 × 2 block into one coverage byte. Expects w × h bytes; an odd last column or row
// would be dropped.
TextBitmap reduce_green(const std::vector<uint8_t>& green, uint32_t w, uint32_t h) {
  TextBitmap b;
  b.width = w / 2;
  b.height = h / 2;
  b.mask.resize(static_cast<size_t>(b.width) * b.height);
  for (uint32_t y = 0; y < b.height; ++y) {
    const uint8_t* r0 = green.data() + static_cast<size_t>(2 * y) * w;
    const uint8_t* r1 = r0 + w;
    uint8_t* out = b.mask.data() + static_cast<size_t>(y) * b.width;
    for (uint32_t x = 0; x < b.width; ++x) {
      // The added 2 rounds to nearest: 255, 255, 0, 0 gives 512 / 4 = 128. Four times 255 gives
      // 1022 / 4 = 255, so the byte cannot overflow.
      const unsigned sum = r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1] + 2u;
      out[x] = static_cast<uint8_t>(sum / 4);
    }
  }
  return b;
}

// Breaks at the white space nearest the middle, or between any two characters when the text has no
// plain space. Returns false, leaving `out` untouched, when no break exists or nothing but white
// space would follow it.
bool split_two_lines(std::string_view text, LineBreak& out) {
  const CharSpans c = split_chars(text);
  const size_t n = c.cps.size();
  const bool has_space = std::find(c.cps.begin(), c.cps.end(), U' ') != c.cps.end();
  const size_t target = n / 2;
  size_t best = 0;
  size_t best_dist = SIZE_MAX;
  for (size_t i = 1; i < n; ++i) {
    if (has_space && !is_unicode_space(c.cps[i])) continue;
    const size_t dist = i > target ? i - target : target - i;
    // Strictly less, so the earlier of two equally near breaks wins: "ab cde fg" has its middle at
    // 4 and spaces at 2 and 6, and becomes "ab" and "cde fg".
    if (dist < best_dist) {
      best = i;
      best_dist = dist;
    }
  }
  if (best_dist == SIZE_MAX) return false;
  const std::string_view second = trim_unicode_space(text.substr(c.starts[best]));
  if (second.empty()) return false;
  out.first = std::string(trim_unicode_space(text.substr(0, c.starts[best])));
  out.second = std::string(second);
  return true;
}

}  // namespace text_detail
}  // namespace ach
