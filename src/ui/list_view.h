#pragma once
// The full-screen achievement list: the per-frame view state the runtime hands over, and the one
// entry point that draws the whole view in the current theme.
#include <cstdint>
#include <optional>
#include <string>

#include "gfx/canvas.h"
#include "list/list_types.h"
#include "pack/pack.h"
#include "progress/progress_store.h"
#include "skin/theme_id.h"
#include "ui/completion_view.h"
#include "ui/settings_view.h"

namespace ach {

struct Image;

// What the runtime passes for every frame, taken from its list state and clock; read only here.
struct ListView {
  Tab tab = Tab::All;
  uint8_t previous_tab = kNoTab;  // the tab before the last switch, kNoTab before the first
  float shown_for = 0.0f;         // seconds since the list opened
  float changed_at = 0.0f;        // the last change of tab, page or row (Settings: selection), as seconds since opening
  // The last tab switch as seconds since opening; below 0 when the tab has not changed since the list
  // opened. The tab indicator, the completion bar and the settings highlight start their motion from
  // it, so that a later page or row change does not replay the tab switch.
  float tab_changed_at = -1.0f;
  uint32_t page = 0;              // requested page of the list tabs (clamped when drawn)
  uint32_t row = 0;               // selected row on the page (console pages)
  bool show_hidden = false;       // the `hidden` setting
  Hint hint = Hint::Keys;
  std::string list_key_text;      // the list key chord as text ("F11", "Ctrl+Shift+A")
  std::optional<uint64_t> play_time;  // the game's total play time in ms, when known
  SettingsView settings;              // rows, selection and note of the Settings tab
  uint32_t previous_selection = 0;    // the selection before the last move, for the highlight's slide
  HundredView completion;             // the Hundred tab's content
  // Changes whenever a souvenir picture arrives or goes, so that a kept page showing one is drawn
  // again (the pictures themselves come through ListIcons::souvenir).
  uint32_t souvenirs = 0;
};

// Where pictures come from: asked only for the entries actually drawn; may give none.
class ListIcons {
 public:
  virtual ~ListIcons() = default;
  virtual const Image* icon(uint32_t id) = 0;
  // The picture of the game taken when the id unlocked, once it is at hand; none by default.
  virtual const Image* souvenir(uint32_t id) { return nullptr; }
};

// A box of whole pixels of a canvas.
struct PixelBox {
  int32_t x = 0, y = 0;
  uint32_t w = 0, h = 0;
  bool empty() const { return w == 0 || h == 0; }
};

struct ListFrame {
  Canvas canvas;           // the whole view, its opening transform and reveal attached
  bool animating = false;  // something still moves: draw again on the next pass
  // Set when this frame differs from the frame before it only inside this box (empty: nowhere),
  // in canvas pixels: the page was not drawn again and only what moves over it changed. None:
  // anything may have changed.
  std::optional<PixelBox> changed;
};

// The whole list view in the theme at the list scale.
ListFrame render_list_view(ThemeId theme, uint8_t language, float scale, const Pack& pack,
                           const ProgressMap& progress, ListIcons& icons, const ListView& view);

// Lets go of every picture this thread keeps for the list between frames: the kept page with its
// parts, the own panel, the settings highlight, the backdrops and the spare array, the composing
// scratch. At 2880 x 1620 these hold well over a hundred megabytes, which a closed list has no use
// for; the next frame draws anew.
void release_list_pictures();

}  // namespace ach
