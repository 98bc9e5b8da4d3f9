// The tab bar and hint bar of every theme: settled and mid-slide, and the hint groups of each view
// for keys and both pads, each over its theme's page colour.
#include "scene.h"
#include "skin/theme.h"
#include "text/text.h"
#include "ui/list_frame.h"

namespace ach::preview {

ACH_PREVIEW_SCENE(list_bars_scene, "list_bars",
                  "Tab bars (settled, mid-slide) and hint bars per view and input style, in all three themes") {
  const float s = ctx.scale;
  const ThemeId themes[] = {ThemeId::own, ThemeId::xbox, ThemeId::playstation};
  const Rgba page[] = {rgb8(30, 27, 40), rgb8(26, 26, 27), rgb8(16, 24, 44)};
  const float band = 330.0f;
  Canvas c(static_cast<uint32_t>(1140 * s), static_cast<uint32_t>(band * 3 * s), Pixel{0, 0, 0, 1});
  const ListCounts counts{54, 12};
  for (int k = 0; k < 3; ++k) {
    const ThemeId theme = themes[k];
    const ThemePalette pal = theme_palette(theme);
    FontFaceScope face(theme_uses_segoe(theme));
    const float top = band * static_cast<float>(k);
    fill_round_rect(c, 0, top * s, 1140 * s, (band - 6) * s, 0, page[k]);
    ListView v;
    v.list_key_text = "Ctrl+Shift+A";
    v.tab = Tab::Locked;
    draw_tab_bar(c, pal, 0, counts, v, 20, top + 14, 1050, tab_style(theme), s);
    // Half way from All to Hundred.
    v.tab = Tab::Hundred;
    v.previous_tab = 0;
    v.tab_changed_at = 1.0f;
    v.shown_for = 1.0f + 0.28f * 0.2063f;
    draw_tab_bar(c, pal, 1, counts, v, 20, top + 58, 1050, tab_style(theme), s);
    float y = top + 108;
    for (Tab tab : {Tab::All, Tab::Settings}) {
      for (Hint hint : {Hint::Keys, Hint::Xbox, Hint::PlayStation}) {
        v.tab = tab;
        v.hint = hint;
        draw_hint_bar(c, pal, 0, theme, v, 20, y, s);
        y += 34;
      }
    }
  }
  return c;
}

}  // namespace ach::preview
