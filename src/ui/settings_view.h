#pragma once
// The Settings tab: one row per setting with its value, three command rows, and a note line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/canvas.h"
#include "list/list_types.h"

namespace ach {

struct Settings;
struct ThemePalette;

struct SettingsViewRow {
  std::string label;
  std::string value;    // for a command row, its button text
  bool action = false;  // a command row, drawn as a button
  std::optional<bool> switch_on;  // a switch row (Sound, Hidden): whether it is on
  bool operator==(const SettingsViewRow&) const = default;
};

struct SettingsView {
  std::vector<SettingsViewRow> rows;  // the 14 rows in screen order
  uint32_t sel = 0;                   // the selected row
  std::optional<std::string> note;    // prompt, warning or result under the rows
  bool operator==(const SettingsView&) const = default;
};

// The screen position of the row drawn as keycaps.
inline constexpr uint32_t kSettingsKeyRow = 8;

// The 14 rows for the current settings in the interface language; the pad chord uses PlayStation
// button names when the hint style is PlayStation. Rebuilt every frame, so a change shows at once.
std::vector<SettingsViewRow> settings_rows(const Settings& settings, uint8_t language, Hint hint);

// Where the highlight stands, in rows: it eases from the previous selection (clamped to the last
// row) to the current one over 0.22 s; `since_change` is the time since the selection changed (a
// time that says nothing, NaN, counts as long ago).
inline constexpr float kSettingsSlideSeconds = 0.22f;
float settings_highlight_position(uint32_t selection, uint32_t previous, size_t row_count, float since_change);

// The whole view into the box (x, y, w, h) in canvas pixels, lengths inside scaled by `scale`, the
// highlight standing at `position` rows from the top.
void draw_settings(Canvas& canvas, const ThemePalette& palette, float x, float y, float w, float h,
                   const SettingsView& view, float position, float scale);

// The two halves of draw_settings, for a page that keeps its finished picture: the rows and the
// note (they change only with the view), and the highlight, blended over the kept picture as
// patches every frame so that moving the selection leaves the rows alone. Where not every row fits
// the box, the rows drawn move on so that the selected row is among them; the highlight takes the
// same selection to stand on it.
void draw_settings_rows(Canvas& canvas, const ThemePalette& palette, float x, float y, float w, float h,
                        const SettingsView& view, float scale);
void blend_settings_highlight(Canvas& canvas, const ThemePalette& palette, float x, float y, float w, float h,
                              size_t row_count, float position, float scale, uint32_t selection = 0);

// A chord ("Ctrl+Shift+A") as keycaps with a "+" between them, ending at `right`, caps `top` to
// `top` + 24 × scale. Returns the width used.
float draw_chord_keys(Canvas& canvas, const ThemePalette& palette, float right, float top,
                      std::string_view chord, float scale);

// The keys of a chord text: split at every "+", empty pieces dropped.
std::vector<std::string_view> chord_key_parts(std::string_view chord);

namespace settings_detail {
// Row height and pitch in design units for the palette (the own look has taller rows).
float row_height(const ThemePalette& palette);
// The note's text size in pixels for a box `box_w` pixels wide.
float note_size(std::string_view note, float box_w, float scale);
// How often this thread drew a highlight layer (each palette, width and scale draws one).
uint64_t highlight_layer_draws();
}  // namespace settings_detail

// Lets go of the highlight layer kept on this thread.
void release_settings_highlight();

}  // namespace ach
