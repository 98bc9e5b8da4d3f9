#include "ui/list_view.h"

#include <cmath>

namespace ach {

// First cut: the view's canvas at its final size, so the runtime can place and push it while the
// pages are drawn.
ListFrame render_list_view(ThemeId theme, uint8_t language, float scale, const Pack& pack,
                           const ProgressMap& progress, ListIcons& icons, const ListView& view) {
  const bool own = theme == ThemeId::own;
  const auto w = static_cast<uint32_t>(std::ceil((own ? 1134.0f : 1440.0f) * scale));
  const auto h = static_cast<uint32_t>(std::ceil((own ? 934.0f : 810.0f) * scale));
  ListFrame f;
  f.canvas = Canvas(w, h, premultiply(rgb8(18, 17, 24, 0.97f)));
  return f;
}

}  // namespace ach
