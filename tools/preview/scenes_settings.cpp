// The Settings body in each theme, in the box its page gives it, over the page's own background:
// rows with values, switches, keycaps and buttons, the highlight, and a note.
#include <string>

#include "gfx/backdrop.h"
#include "scene.h"
#include "settings/settings.h"
#include "skin/theme.h"
#include "text/text.h"
#include "ui/settings_view.h"

namespace ach::preview {
namespace {

// Everything one Settings picture needs, filled by position with no defaults. The theme and
// language here decide how the body is drawn; those inside settings only reach settings_rows(), so
// a scene sets both to keep them in agreement. sel and position are separate so that the highlight
// can be caught between two rows.
struct BodyState {
  ThemeId theme;
  uint8_t language;
  uint32_t sel;
  float position;  // the highlight, in rows
  const char* note;
  Settings settings;
  Hint hint;
};

Settings sample_settings() {
  Settings st;
  // The result is dereferenced unchecked, so this text must stay a chord that parses.
  st.key = *parse_key_chord("Ctrl+Shift+A");
  st.sound = true;
  st.hidden = false;
  return st;
}

// The box of the page layout, in design units, and the page behind it.
Canvas settings_body(const SceneContext& ctx, const BodyState& b) {
  const float s = ctx.scale;
  const bool own = b.theme == ThemeId::own;
  // Unscaled here; each value is multiplied by s when drawn. The own box spans 42 to 1092 across,
  // inside the panel's 20 to 1114.
  const float bx = own ? 42 : 155, by = own ? 174 : 172, bw = own ? 1050 : 1130, bh = own ? 672 : 576;
  Canvas c = own ? Canvas(static_cast<uint32_t>(1134 * s), static_cast<uint32_t>(934 * s),
                          premultiply(rgb8(18, 17, 24, 0.97f)))
                 : backdrop_canvas(b.theme == ThemeId::xbox ? kBackdropGrey : kBackdropBlue, s);
  // The panel leaves a margin of 20 on each side of the 1134 by 934 canvas, and its gradient runs
  // from its top (20) to its bottom (914).
  if (own) {
    fill_round_rect(c, 20 * s, 20 * s, 1094 * s, 894 * s, 22 * s,
                    Paint::linear(0, 20 * s, 0, 914 * s, rgb8(40, 33, 55, 0.97f), rgb8(18, 17, 24, 0.97f)));
  }
  // Has to stay alive until draw_settings() has run, since the font choice is tied to this scope.
  FontFaceScope face(theme_uses_segoe(b.theme));
  SettingsView view;
  view.rows = settings_rows(b.settings, b.language, b.hint);
  view.sel = b.sel;
  // A null note leaves the view's note as SettingsView made it.
  if (b.note) view.note = b.note;
  // The box is in pixels, but position stays in rows.
  draw_settings(c, theme_palette(b.theme), bx * s, by * s, bw * s, bh * s, view, b.position, s);
  return c;
}

}  // namespace

ACH_PREVIEW_SCENE(settings_own, "settings_own", "Settings body, own theme: Language selected, a note") {
  return settings_body(ctx, {ThemeId::own, 0, 1, 1.0f, "Press again to clear progress. A copy is kept; loading an "
                                                       "old save brings it back quietly.",
                             sample_settings(), Hint::Keys});
}

ACH_PREVIEW_SCENE(settings_xbox, "settings_xbox", "Settings body, xbox theme: the List key row selected") {
  Settings st = sample_settings();
  st.theme = ThemeId::xbox;
  st.sound = false;
  // sel and position agree (8 and 8.0), so the highlight rests on its row.
  return settings_body(ctx, {ThemeId::xbox, 0, 8, 8.0f, nullptr, st, Hint::Xbox});
}

ACH_PREVIEW_SCENE(settings_playstation, "settings_playstation",
                  "Settings body, playstation theme in German: Reset selected, PlayStation pad names") {
  Settings st = sample_settings();
  st.theme = ThemeId::playstation;
  st.language = "de";
  st.hidden = true;
  // Taken from the enum rather than written as a number; this relies on settings_rows() listing
  // the rows in enum order.
  const uint32_t reset = static_cast<uint32_t>(SettingsRow::Reset);
  return settings_body(ctx, {ThemeId::playstation, 3, reset, static_cast<float>(reset), nullptr, st, Hint::PlayStation});
}

ACH_PREVIEW_SCENE(settings_slide, "settings_slide",
                  "Settings body, own theme in Chinese, the highlight half way from Time to Size") {
  Settings st = sample_settings();
  st.language = "zh-CN";
  st.toast_seconds = 5.5f;
  // Only a value for the Size row to show; the picture itself is drawn at ctx.scale.
  st.scale = 0.6f;
  // Row 4 is selected while the highlight is at 3.5, half way there from row 3.
  return settings_body(ctx, {ThemeId::own, 10, 4, 3.5f, "\xE6\x8C\x89\xE4\xB8\x8B\xE4\xB8\x80\xE4\xB8\xAA\xE9\x94\xAE",
                             st, Hint::Keys});
}

}  // namespace ach::preview
