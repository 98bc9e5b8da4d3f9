// The 54 built-in pictures in every frame the looks put them in, so the art can be judged where it is
// shown: the own toast's disc in its gold ring, the xbox toast's disc, the playstation toast's small
// rounded square, the own list tile in its gold frame, and a locked console row (greyed).
#include <cmath>

#include "gfx/image.h"
#include "scene.h"
#include "text/text.h"

namespace ach::preview {
namespace {

uint32_t side(float v) { return static_cast<uint32_t>(std::max(1.0f, std::round(v))); }

void icon_cell(Canvas& c, const Image& icon, uint32_t id, float x, float y, float s) {
  fill_round_rect(c, x, y, 372 * s, 96 * s, 12 * s, rgb8(24, 22, 31));
  // own toast: gold ring, dark disc, the picture as a disc
  const float ocx = x + 46 * s, ocy = y + 48 * s, r = 36 * s;
  fill_circle(c, ocx, ocy, r + 3 * s,
              Paint::linear(ocx - r, ocy - r, ocx + r, ocy + r, rgb8(244, 194, 91), rgb8(217, 130, 43)));
  fill_circle(c, ocx, ocy, r, rgb8(18, 17, 24));
  draw_image(c, icon, ocx - r, ocy - r, 2 * r, r, false);
  // xbox toast: the disc colour under the picture
  const float xcx = x + 128 * s, A = 35 * s;
  fill_circle(c, xcx, ocy, A, rgb8(16, 131, 19));
  draw_image(c, icon, xcx - A, ocy - A, 2 * A, A, false);
  // playstation toast: 60 units, corner 5, on its grey card
  fill_round_rect(c, x + 170 * s, y + 12 * s, 72 * s, 72 * s, 10 * s, rgb8(52, 53, 58));
  draw_image(c, icon, x + 176 * s, y + 18 * s, 60 * s, 5 * s, false);
  // own list tile: gold frame under a 56-unit picture with corner 12
  const float tx = x + 252 * s, ty = y + 17 * s;
  fill_round_rect(c, tx - 2.5f * s, ty - 2.5f * s, 61 * s, 61 * s, 14 * s,
                  Paint::linear(tx - 2.5f * s, ty - 2.5f * s, tx + 58.5f * s, ty + 58.5f * s, rgb8(244, 194, 91),
                                rgb8(217, 130, 43)));
  draw_image(c, icon, tx, ty, 56 * s, 12 * s, false);
  // a locked console row: small, corner 3, greyed
  fill_round_rect(c, x + 318 * s, y + 24 * s, 48 * s, 48 * s, 5 * s, rgb8(44, 44, 46));
  draw_image(c, icon, x + 321 * s, y + 27 * s, 42 * s, 3 * s, true);
  char label[8];
  std::snprintf(label, sizeof label, "%u", id);
  draw_text(c, label, x + 6 * s, y + 2 * s, 30 * s, 16 * s, 11 * s, 600, rgb8(166, 162, 181), kAlignLeft);
}

}  // namespace

ACH_PREVIEW_SCENE(icons_scene, "icons",
                  "The 54 built-in pictures in the own and xbox discs, the playstation square, a list tile and a locked row") {
  const float s = ctx.scale;
  constexpr int kColumns = 6;
  constexpr int kRows = 9;
  Canvas c(side((16 + kColumns * 384) * s), side((16 + kRows * 108) * s), premultiply(rgb8(12, 12, 16)));
  for (uint32_t id = 1; id <= 54; ++id) {
    const int col = static_cast<int>(id - 1) % kColumns, row = static_cast<int>(id - 1) / kColumns;
    icon_cell(c, ctx.icon(id), id, (16 + col * 384) * s, (16 + row * 108) * s, s);
  }
  return c;
}

}  // namespace ach::preview
