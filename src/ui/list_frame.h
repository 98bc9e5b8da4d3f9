#pragma once
// What every list page shares, whatever its theme: the tab bar with its sliding indicator and the
// hint bar with key and pad glyphs. Lengths are design units; everything is drawn at `scale`.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gfx/canvas.h"
#include "list/list_content.h"
#include "list/list_types.h"
#include "skin/theme.h"
#include "skin/theme_id.h"
#include "ui/list_view.h"

namespace ach {

// ---- Tab bar ----

// own: outlined pills with a gold one under the current tab (font 15); xbox: plain labels with a bar
// under the current one (font 18); playstation: a white pill under the current tab (font 18).
enum class TabStyle : uint8_t { Pill = 0, Underline = 1, FilledPill = 2 };
TabStyle tab_style(ThemeId theme);

inline constexpr float kTabBoxHeight = 34.0f;   // every tab box
inline constexpr float kTabBandHeight = 38.0f;  // the box and the underline under it
inline constexpr float kTabSlideSeconds = 0.28f;

// The five tab boxes in canvas pixels, in tab bar order, and the label size they were fitted with.
struct TabBarLayout {
  std::array<float, kTabCount> x{};
  std::array<float, kTabCount> w{};
  float y = 0;
  float h = 0;
  float font = 0;  // label size in pixels after fitting
};
TabBarLayout tab_bar_layout(uint8_t language, const ListCounts& counts, float x, float y, float width,
                            TabStyle style, float scale);

// How far the indicator has come from the previous tab to the current one: 1 when it stands at the
// current tab (no switch since the list opened, no previous tab, or the slide is over).
float tab_slide_progress(const ListView& view);
// True while the indicator is still on its way.
bool tab_sliding(const ListView& view);

// Where the Settings highlight stands for this frame, in rows: it eases from the previous selection
// after a move and stands on the selected row right after a switch to the tab.
float settings_highlight_at(const ListView& view);
// True while it is still on its way.
bool settings_highlight_sliding(const ListView& view);

// The tab bar at (x, y), `width` wide, with the indicator where the view's last tab switch has
// brought it by now.
void draw_tab_bar(Canvas& canvas, const ThemePalette& palette, uint8_t language, const ListCounts& counts,
                  const ListView& view, float x, float y, float width, TabStyle style, float scale);
// The same with the indicator between `from` (any byte; kNoTab or the current tab for none) and the
// current tab at progress `e` (0 at `from`, 1 at `tab`). Cached pages draw it settled (e = 1).
void draw_tab_bar_at(Canvas& canvas, const ThemePalette& palette, uint8_t language, const ListCounts& counts,
                     Tab tab, uint8_t from, float e, float x, float y, float width, TabStyle style, float scale);

// The pixel rows and columns a slide frame redraws: from the tab bar's top, 38 units high, the
// whole canvas width for the own page, at most 985 units from the bar's left for the others.
PixelBox tab_bar_band(const Canvas& canvas, TabStyle style, float x, float y, float scale);

// What an empty list tab says: nothing here yet, or, when the catalogue lists no achievement at
// all, that a user pack's list is empty (its faults are in the log) or that there are no names.
std::string_view empty_tab_text(uint8_t language, const Pack& pack);

// ---- Hint bar ----

enum class HintGlyph : uint8_t {
  Keys,       // keycaps, one per entry of `keys`
  Chord,      // the list key chord: one keycap per part, "+" between them
  Shoulder,   // the two shoulder buttons (LB RB / L1 R1), drawn as keycaps
  DPad,       // a d-pad cross with the arms of `dpad` lit
  FaceDo,     // the pad's confirm button: A / cross
  FaceClose,  // the pad's back button: B / circle
};

inline constexpr uint8_t kDPadLeft = 1, kDPadUp = 2, kDPadDown = 4, kDPadRight = 8;

struct HintGroup {
  HintGlyph glyph = HintGlyph::Keys;
  std::array<std::string_view, 4> keys{};  // Keys: the keycap texts; Shoulder: the two names
  uint8_t key_count = 0;
  uint8_t dpad = 0;
  std::string_view label;
};

struct HintGroups {
  std::array<HintGroup, 6> group{};
  uint8_t count = 0;
};

// The groups the hint bar shows for the view's tab, the theme's page and the view's hint style, in
// order. Chord groups take their keys from view.list_key_text.
HintGroups hint_groups(uint8_t language, ThemeId theme, const ListView& view);

// The hint bar with its top-left at (x, y), 24 units high; returns the width used, in design units
// like x and y.
float draw_hint_bar(Canvas& canvas, const ThemePalette& palette, uint8_t language, ThemeId theme,
                    const ListView& view, float x, float y, float scale);

}  // namespace ach
