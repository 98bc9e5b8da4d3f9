// Scenes of the drawing layer itself: text in three scripts with its fitting rules, and pictures with
// their grey, corners, shine and backdrops.
#include <cmath>

#include "gfx/backdrop.h"
#include "gfx/image.h"
#include "gfx/shine.h"
#include "scene.h"
#include "text/text.h"

namespace ach::preview {
namespace {

// Exercises text and picture drawing directly, without a pack or a list view. Both scenes lay
// things out in design units and multiply by the context's scale on the way to each drawing call.
// The text scene moves a running y down the canvas, so inserting a line shifts what follows; the
// picture scene uses fixed positions, where order decides what covers what.
const Rgba kWhite = rgb8(255, 255, 255);
const Rgba kMuted = rgb8(170, 178, 190);
const Rgba kGold = rgb8(244, 194, 91);
const Rgba kFrame = rgb8(90, 110, 140, 0.9f);

uint32_t side(float v) { return static_cast<uint32_t>(std::max(1.0f, std::round(v))); }

// A box outline with the text drawn in it, so where the box ends can be seen.
void boxed_text(Canvas& c, const char* text, float x, float y, float w, float h, float size, int align, float s) {
  // The outline sits one unit outside the text box, so a 250 by 26 box at x = 32 gets a 252 by 28
  // frame from x = 31. Text that overruns its box therefore crosses the line.
  stroke_round_rect(c, x - 1 * s, y - 1 * s, w + 2 * s, h + 2 * s, 4 * s, 1 * s, kFrame);
  draw_text(c, text, x, y, w, h, size, 400, kWhite, align);
}
// Same frame as boxed_text, but the text goes through the fitting call, which may use two lines.
void boxed_fit(Canvas& c, const char* text, float x, float y, float w, float h, float size, float s) {
  stroke_round_rect(c, x - 1 * s, y - 1 * s, w + 2 * s, h + 2 * s, 4 * s, 1 * s, kFrame);
  draw_text_fit(c, text, x, y, w, h, size, 600, kGold, kAlignCentre);
}

}  // namespace

ACH_PREVIEW_SCENE(text_scene, "text", "Latin, Cyrillic and Chinese lines, weights, faces, ellipsis and two-line fitting") {
  const float s = ctx.scale;
  Canvas c(side(900 * s), side(560 * s), premultiply(rgb8(18, 22, 30)));
  fill_round_rect(c, 12 * s, 12 * s, 876 * s, 536 * s, 16 * s, rgb8(28, 34, 46));
  // Already in pixels, unlike the design-unit advances added to it through the lambda.
  float y = 24 * s;
  // The size arrives scaled and the advance does not; passing a scaled advance would apply the
  // scale twice. At scale 2 a 17-unit line has size 34 and a box 47.6 high, and an advance of 28
  // moves y by 56.
  auto line = [&](const char* t, float size, uint16_t weight, Rgba colour, float advance) {
    draw_text(c, t, 32 * s, y, 836 * s, size * 1.4f, size, weight, colour, kAlignLeft);
    y += advance * s;
  };
  line("Achievements \xE2\x80\x94 12 of 54 unlocked", 28 * s, 700, kWhite, 44);
  line("The quick brown fox jumps over the lazy dog. 0123456789 %&?!", 17 * s, 400, kWhite, 28);
  // UTF-8 written as hex escapes. Such an escape takes in every hex digit that follows, so a digit
  // or a letter from a to f straight after one needs a break in the literal.
  line("\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB6\xD0\xB5 \xD0\xB5\xD1\x89\xD1\x91 \xD1\x8D\xD1\x82\xD0\xB8\xD1\x85 "
       "\xD0\xBC\xD1\x8F\xD0\xB3\xD0\xBA\xD0\xB8\xD1\x85 \xD1\x84\xD1\x80\xD0\xB0\xD0\xBD\xD1\x86\xD1\x83\xD0\xB7\xD1\x81\xD0\xBA"
       "\xD0\xB8\xD1\x85 \xD0\xB1\xD1\x83\xD0\xBB\xD0\xBE\xD0\xBA, \xD0\xB4\xD0\xB0 \xD0\xB2\xD1\x8B\xD0\xBF\xD0\xB5\xD0\xB9 "
       "\xD1\x87\xD0\xB0\xD1\x8E",
       17 * s, 400, kWhite, 28);
  line("\xE6\x88\x90\xE5\xB0\xB1\xE5\xB7\xB2\xE8\xA7\xA3\xE9\x94\x81\xEF\xBC\x9A\xE6\xAC\xA2\xE8\xBF\x8E\xE6\x9D\xA5\xE5\x88\xB0"
       "\xE7\xBD\xAA\xE6\x81\xB6\xE9\x83\xBD\xE5\xB8\x82 \xE6\x88\x90\xE5\xB0\xB1\xE8\xA7\xA3\xE9\x8E\x96",
       18 * s, 400, kWhite, 30);
  line("Small print at 12 px: unlocked 2026-12-20 21:14 UTC", 12 * s, 400, kMuted, 24);

  // Weights side by side, then the two faces.
  const uint16_t weights[] = {400, 500, 600, 700};
  for (int i = 0; i < 4; ++i) {
    char label[32];
    std::snprintf(label, sizeof label, "Weight %u", weights[i]);
    // Columns start at 32, 232, 432 and 632, and the 190-unit boxes leave a gap of 10 between
    // them.
    draw_text(c, label, (32 + 200 * i) * s, y, 190 * s, 28 * s, 19 * s, weights[i], kGold, kAlignLeft);
  }
  y += 34 * s;
  draw_text(c, "Arial face (flag clear)", 32 * s, y, 400 * s, 28 * s, 19 * s, 400, kWhite, kAlignLeft);
  {
    // The block ends this object's lifetime after one line, so the boxes further down are not
    // drawn under it.
    FontFaceScope segoe(true);
    draw_text(c, "Segoe UI face (flag set)", 452 * s, y, 400 * s, 28 * s, 19 * s, 400, kWhite, kAlignLeft);
  }
  y += 44 * s;

  // Ellipsis in boxes too narrow, left, centred and right.
  boxed_text(c, "Master of the Open Road and Beyond", 32 * s, y, 250 * s, 26 * s, 16 * s, kAlignLeft, s);
  boxed_text(c, "\xD0\x9F\xD0\xBE\xD0\xBA\xD0\xBE\xD1\x80\xD0\xB8\xD1\x82\xD0\xB5\xD0\xBB\xD1\x8C "
             "\xD0\xB4\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB3 \xD1\x88\xD1\x82\xD0\xB0\xD1\x82\xD0\xB0 \xD0\x9B\xD0\xB5\xD0\xBE\xD0\xBD\xD0\xB8\xD0\xB4\xD0\xB0",
             322 * s, y, 250 * s, 26 * s, 16 * s, kAlignCentre, s);
  boxed_text(c, "\xE4\xB8\x80\xE4\xB8\xAA\xE9\x9D\x9E\xE5\xB8\xB8\xE9\x9D\x9E\xE5\xB8\xB8\xE9\x95\xBF\xE7\x9A\x84\xE6\x88\x90"
             "\xE5\xB0\xB1\xE5\x90\x8D\xE7\xA7\xB0\xE5\x9C\xA8\xE8\xBF\x99\xE9\x87\x8C"
             "\xE8\xBF\x98\xE6\x9C\x89\xE6\x9B\xB4\xE5\xA4\x9A",
             612 * s, y, 250 * s, 26 * s, 16 * s, kAlignRight, s);
  y += 40 * s;
  // The same three boxes with text that fits, which shows the alignment alone, without an
  // ellipsis.
  boxed_text(c, "Short", 32 * s, y, 250 * s, 26 * s, 16 * s, kAlignLeft, s);
  boxed_text(c, "Short", 322 * s, y, 250 * s, 26 * s, 16 * s, kAlignCentre, s);
  boxed_text(c, "Short", 612 * s, y, 250 * s, 26 * s, 16 * s, kAlignRight, s);
  y += 44 * s;

  // Two-line fitting: a two-word name, a Cyrillic one, a Chinese one without spaces, one long word.
  boxed_fit(c, "Master of the Open Road", 32 * s, y, 190 * s, 56 * s, 22 * s, s);
  boxed_fit(c, "\xD0\x9F\xD0\xBE\xD0\xBA\xD0\xBE\xD1\x80\xD0\xB8\xD1\x82\xD0\xB5\xD0\xBB\xD1\x8C "
            "\xD0\xB4\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB3 \xD1\x88\xD1\x82\xD0\xB0\xD1\x82\xD0\xB0",
            247 * s, y, 190 * s, 56 * s, 22 * s, s);
  boxed_fit(c, "\xE4\xB8\x80\xE4\xB8\xAA\xE9\x9D\x9E\xE5\xB8\xB8\xE9\x95\xBF\xE7\x9A\x84\xE6\x88\x90\xE5\xB0\xB1\xE5\x90\x8D"
            "\xE7\xA7\xB0",
            462 * s, y, 190 * s, 56 * s, 22 * s, s);
  // One word with a trailing space: there is a place to break, but nothing after it to put on a
  // second line.
  boxed_fit(c, "Unbelievableness ", 677 * s, y, 190 * s, 56 * s, 22 * s, s);
  y += 70 * s;
  // The caption records which rasteriser made the picture, since glyph shapes and widths differ
  // between the two.
  draw_text(c, ctx.system_text ? "Text: the system's rasteriser (GDI)" : "Text: fixed-advance test glyphs",
            32 * s, y, 836 * s, 20 * s, 13 * s, 400, kMuted, kAlignRight);
  return c;
}

ACH_PREVIEW_SCENE(images_scene, "images", "Icons in colour and greyed, sizes and corners, a shine, both backdrops") {
  const float s = ctx.scale;
  Canvas c = backdrop_canvas(kBackdropBlue, 0.625f * s);  // 900 x 506 at scale 1
  // A panel of the grey backdrop kind for contrast.
  Canvas grey = render_backdrop(kBackdropGrey, side(300 * s), side(140 * s), 0.2f * s);
  // Both loops also stop at the canvas edge. At scale 1 the panel ends at 860 by 480, inside 900
  // by 506.
  for (uint32_t y = 0; y < grey.height && 340 * s + y < c.height; ++y) {
    for (uint32_t x = 0; x < grey.width && 560 * s + x < c.width; ++x) {
      // The scaled offsets can be fractional, so each coordinate is cut to a whole number before
      // the row is multiplied by the width. A fraction left in the row would shift the pixel
      // sideways by part of a line. The pixel is replaced, not blended.
      c.write()[static_cast<size_t>(560 * s + x) + static_cast<size_t>(340 * s + y) * c.width] = grey.at(x, y);
    }
  }
  draw_text(c, "Unlocked", 32 * s, 20 * s, 200 * s, 24 * s, 16 * s, 600, kWhite, kAlignLeft);
  draw_text(c, "Locked (grey)", 32 * s, 120 * s, 200 * s, 24 * s, 16 * s, 600, kWhite, kAlignLeft);
  for (int i = 0; i < 8; ++i) {
    // Ids start at 1, so the columns show icons 1 to 8, in colour above and greyed 100 units
    // below.
    const Image& img = ctx.icon(static_cast<uint32_t>(i + 1));
    draw_image(c, img, (32 + 80 * i) * s, 46 * s, 64 * s, 12 * s, false);
    draw_image(c, img, (32 + 80 * i) * s, 146 * s, 64 * s, 12 * s, true);
  }
  // Sizes: enlarged, the toast's 56 and a small one; square corners and a disc.
  const Image& big = ctx.icon(9);
  draw_image(c, big, 32 * s, 236 * s, 200 * s, 24 * s, false);
  draw_image(c, big, 252 * s, 236 * s, 56 * s, 10 * s, false);
  draw_image(c, big, 252 * s, 302 * s, 24 * s, 4 * s, false);
  draw_image(c, big, 322 * s, 236 * s, 96 * s, 0, false);
  // A corner of 48 is half of the 96-unit side, which turns the square into a disc; the last
  // argument greys it.
  draw_image(c, big, 432 * s, 236 * s, 96 * s, 48 * s, true);
  // A tile with a shine passing over it.
  fill_round_rect(c, 560 * s, 236 * s, 300 * s, 84 * s, 14 * s, rgb8(40, 56, 84));
  draw_image(c, ctx.icon(10), 574 * s, 250 * s, 56 * s, 10 * s, false);
  draw_text(c, "A shine over a tile", 644 * s, 250 * s, 200 * s, 56 * s, 17 * s, 600, kWhite, kAlignLeft);
  // Drawn after the tile, its icon and its text so that it passes over all three, with the tile's
  // own box and corner radius.
  draw_shine(c, 560 * s, 236 * s, 300 * s, 84 * s, 14 * s, 0.45f, 0.5f);
  // Must follow the panel copy above, which would overwrite it.
  draw_text(c, "Grey backdrop", 570 * s, 350 * s, 280 * s, 24 * s, 14 * s, 400, kMuted, kAlignLeft);
  return c;
}

}  // namespace ach::preview
