#pragma once
// The finished list page, kept per drawing thread and reused while nothing that it shows changes.
//
// A page is keyed by a 64-bit hash of every input that affects its picture (theme, language, scale,
// pack, progress, the view without its time fields and without what only moves). A frame whose key
// matches takes the kept page as it is (its pixel array shared, nothing drawn) and only adds the
// parts that move over it: the tab bar band while the indicator slides, the settings highlight and
// the completion bar. Page drawers report where those parts live in a `PageParts`.
#include <cstdint>
#include <optional>

#include "gfx/canvas.h"
#include "list/list_content.h"
#include "list/list_types.h"
#include "pack/pack.h"
#include "progress/progress_store.h"
#include "skin/theme.h"
#include "skin/theme_id.h"
#include "ui/list_frame.h"
#include "ui/list_view.h"

namespace ach {

// What a page drawer leaves for the frames that reuse its page.
struct PageParts {
  // The tab bar as kept (settled at the current tab) and the page under its band before the bar
  // was drawn, so a slide frame redraws the band alone.
  bool tab_bar = false;
  float bar_x = 0, bar_y = 0, bar_width = 0;  // design units
  TabStyle style = TabStyle::Pill;
  ListCounts counts;
  PixelBox band;
  Canvas band_base;

  // The Hundred and Settings body box in canvas pixels; w = 0 when the page has none. A page draws
  // only what stands still into it (the settings rows with draw_settings_rows, the completion view
  // without its growing bar); the frames add the settings highlight and the bar over the box.
  float body_x = 0, body_y = 0, body_w = 0, body_h = 0;
  // The list tab's page as shown (the request clamped to the last page).
  uint32_t shown_page = 0;

  // The Hundred tab's share bar, which grows in over the kept page after a switch to the tab: its
  // place, its share and the page under it before it was drawn.
  CompletionBar completion_bar;
  std::optional<float> completion_percent;
  PixelBox completion_box;
  Canvas completion_base;

  // Back to nothing drawn, keeping the band's pixel array for the next page of the same size.
  void clear() {
    Canvas keep = std::move(band_base);
    *this = PageParts{};
    band_base = std::move(keep);
  }
};

// Draws the settled tab bar into a page that will be kept, after keeping what lies under its band.
// Pages call this instead of draw_tab_bar so that slide frames can redraw the band alone.
void draw_kept_tab_bar(Canvas& page, PageParts& parts, const ThemePalette& palette, uint8_t language,
                       const ListCounts& counts, Tab tab, float x, float y, float width, TabStyle style,
                       float scale);

// Draws the completion view into a page that will be kept, after keeping what lies under its share
// bar, so that grow-in frames redraw the bar alone.
void draw_kept_completion(Canvas& page, PageParts& parts, ThemeId theme, const ThemePalette& palette,
                          uint8_t language, float x, float y, float width, float height, const HundredView& view,
                          float scale);

// The kept page's key: every input that changes the picture. The time fields (shown_for, changed_at,
// tab_changed_at) and what only moves (previous_tab, previous_selection) are left out; the completion
// data counts only on the Hundred tab, the settings view only on the Settings tab, the row only
// where a page draws it, and play times by the minute they show. Icons are not part of it: each id
// keeps its picture for the life of the thread.
uint64_t list_page_key(ThemeId theme, uint8_t language, float scale, const Pack& pack, const ProgressMap& progress,
                       const ListView& view);

// The page kept by this thread.
struct KeptPage {
  bool valid = false;
  uint64_t key = 0;
  ThemeId theme = ThemeId::own;
  Tab tab = Tab::All;
  uint32_t shown_page = 0;
  uint32_t row = 0;
  float last_shown_for = 0;  // a smaller value next time means the list was opened again
  Canvas page;
  PageParts parts;
  // The picture a change reveal starts from: the page shown before the change, while it runs.
  std::optional<PixelArray> from;
  uint8_t reveal_change = 0;  // what the running reveal shows: the page's own code for the change
  Canvas band_work;  // the band being redrawn during a slide, reused frame to frame
  Canvas bar_work;   // the share bar being redrawn while it grows in
  uint64_t draws = 0;  // pages drawn (misses), for tests
  // Where the last frame differed from the page (what moved over it), and whether it had a
  // transform: the next frame differs from it only there and where it moves itself.
  PixelBox last_moving;
  bool last_transformed = true;
  // Set once the list came to rest after the last page or change and what only motion needed
  // was handed back.
  bool rested = false;
};
KeptPage& kept_page();
// Forgets the kept page and its pictures (tests, or a thread that stops drawing the list).
void forget_kept_page();

}  // namespace ach
