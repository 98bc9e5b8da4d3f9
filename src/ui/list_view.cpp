#include "ui/list_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "gfx/backdrop.h"
#include "gfx/frame.h"
#include "skin/theme.h"
#include "text/text.h"
#include "ui/list_cache.h"
#include "ui/console_page.h"
#include "ui/list_frame.h"
#include "ui/own_page.h"
#include "ui/settings_view.h"

namespace ach {
namespace {

constexpr float kOpenSeconds = 0.3f;      // the opening fade and rise
constexpr float kChangeSeconds = 0.38f;   // a change's motion, reveal and slide included
constexpr float kOpenRise = 14.0f;        // pixels, not scaled

// The theme's page drawn from scratch.
Canvas draw_page(ThemeId theme, uint8_t language, float scale, const Pack& pack, const ProgressMap& progress,
                 ListIcons& icons, const ListView& view, PageParts& parts) {
  switch (theme) {
    case ThemeId::xbox:
      return draw_xbox_page(language, scale, pack, progress, icons, view, parts);
    case ThemeId::playstation:
      return draw_playstation_page(language, scale, pack, progress, icons, view, parts);
    case ThemeId::own:
    default:
      return draw_own_page(language, scale, pack, progress, icons, view, parts);
  }
}

// Seconds since the last change of tab, page or row; far in the past when the clock says nothing.
float since(float now, float then) {
  const float t = now - then;
  if (t != t) return 1.0e9f;
  return t > 0.0f ? t : 0.0f;
}

// What the new page follows, for its reveal.
enum class Change : uint8_t { None, Tab, Page, Row };

// The cell reveal of a change at t seconds after it; false when it is over (or the change has none).
bool attach_reveal(Canvas& frame, ThemeId theme, Tab tab, Change change, float t, float s) {
  frame.reveal.reset();
  if (change == Change::None) return false;
  const bool own = theme == ThemeId::own;
  if (own && is_list_tab(tab)) {
    std::vector<float> progress(8);
    for (size_t r = 0; r < progress.size(); ++r) progress[r] = enter_ease((t - 0.017f * static_cast<float>(r)) / 0.26f);
    set_reveal(frame, std::move(progress), 1, 42 * s, 174 * s, 1050 * s, 76 * s, 84 * s, 0);
  } else if (own) {
    if (change != Change::Tab) return false;
    set_reveal(frame, {enter_ease(t / 0.26f)}, 1, 42 * s, 174 * s, 1050 * s, 670 * s, 670 * s, 0);
  } else if (change == Change::Row) {
    if (!is_list_tab(tab)) return false;
    const bool xbox = theme == ThemeId::xbox;
    set_reveal(frame, {enter_ease(t / 0.2f)}, 1, (xbox ? 48 : 960) * s, (xbox ? 340 : 170) * s, (xbox ? 340 : 432) * s,
               (xbox ? 406 : 576) * s, (xbox ? 406 : 576) * s, 0);
  } else {
    set_reveal(frame, {enter_ease(t / 0.26f)}, 1, 32 * s, 164 * s, 1376 * s, 588 * s, 588 * s, 0);
  }
  return frame.reveal.has_value();
}

void recycle_pixels(PixelArray&& pixels) {
  // What the frames read of a reveal's pictures is of no use once one of them goes.
  release_reveal_pictures();
  Canvas c;
  c.pixels = std::move(pixels);
  recycle_canvas(std::move(c));
}

// The smallest box holding both.
PixelBox box_union(const PixelBox& a, const PixelBox& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int64_t x0 = std::min<int64_t>(a.x, b.x), y0 = std::min<int64_t>(a.y, b.y);
  const int64_t x1 = std::max<int64_t>(a.x + int64_t{a.w}, b.x + int64_t{b.w});
  const int64_t y1 = std::max<int64_t>(a.y + int64_t{a.h}, b.y + int64_t{b.h});
  return PixelBox{static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<uint32_t>(x1 - x0),
                  static_cast<uint32_t>(y1 - y0)};
}

// The pixels of [x, x + w) × [y, y + h) with a pixel of edge around, limited to the canvas.
PixelBox box_around(const Canvas& c, float x, float y, float w, float h) {
  const float x0 = std::max(0.0f, std::floor(x) - 1), y0 = std::max(0.0f, std::floor(y) - 1);
  const float x1 = std::min(static_cast<float>(c.width), std::ceil(x + w) + 1);
  const float y1 = std::min(static_cast<float>(c.height), std::ceil(y + h) + 1);
  if (!(x1 > x0 && y1 > y0)) return PixelBox{};
  return PixelBox{static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<uint32_t>(x1 - x0),
                  static_cast<uint32_t>(y1 - y0)};
}

// Where a reveal can make the frame differ from its canvas: its cells, with their edges.
PixelBox reveal_box(const Canvas& c) {
  if (!c.reveal || c.reveal->columns == 0) return PixelBox{};
  const Reveal& v = *c.reveal;
  const size_t rows = (v.progress.size() + v.columns - 1) / v.columns;
  return box_around(c, v.x0 - 1, v.y0 - 1, static_cast<float>(v.columns) * (v.cell_w + v.column_gap) + 2,
                    static_cast<float>(rows) * v.row_pitch + 2);
}

// Draws what moves over the kept page into the frame (as patches); true while any of it still moves.
// `drawn` takes in where it drew.
bool draw_moving_parts(Canvas& frame, KeptPage& k, ThemeId theme, uint8_t language, const ListView& view, float s,
                       PixelBox& drawn) {
  const PageParts& parts = k.parts;
  const ThemePalette pal = theme_palette(theme);
  bool moving = false;

  // The tab bar band while the indicator slides: the kept page under the band, the bar drawn over it
  // at this moment of the slide, stamped back. The page itself is never copied.
  if (parts.tab_bar && !parts.band.empty() && tab_sliding(view) &&
      parts.band_base.pixel_count() == static_cast<size_t>(parts.band.w) * parts.band.h) {
    Canvas& band = k.band_work;
    if (band.width != parts.band.w || band.height != parts.band.h || band.shares_pixels() ||
        band.pixels.size() != band.pixel_count()) {
      band = Canvas(parts.band.w, parts.band.h);
    }
    std::memcpy(static_cast<void*>(band.pixels.discard()), parts.band_base.data(), band.pixel_count() * sizeof(Pixel));
    draw_tab_bar(band, pal, language, parts.counts, view, parts.bar_x - static_cast<float>(parts.band.x) / s,
                 parts.bar_y - static_cast<float>(parts.band.y) / s, parts.bar_width, parts.style, s);
    stamp_layer(frame, band, parts.band.x, parts.band.y);
    drawn = box_union(drawn, parts.band);
    moving = true;
  }

  if (parts.body_w > 0 && view.tab == Tab::Settings && !view.settings.rows.empty()) {
    blend_settings_highlight(frame, pal, parts.body_x, parts.body_y, parts.body_w, parts.body_h,
                             view.settings.rows.size(), settings_highlight_at(view), s,
                             view.settings.sel);
    drawn = box_union(drawn, box_around(frame, parts.body_x, parts.body_y, parts.body_w, parts.body_h));
    moving = moving || settings_highlight_sliding(view);
  }
  // The completion view's share bar grows in after a switch to its tab.
  if (view.tab == Tab::Hundred && parts.completion_percent && !parts.completion_box.empty() &&
      view.tab_changed_at >= 0.0f && parts.completion_base.pixel_count() ==
                                         static_cast<size_t>(parts.completion_box.w) * parts.completion_box.h) {
    const float grow_t = since(view.shown_for, view.tab_changed_at);
    if (grow_t < kCompletionGrowSeconds) {
      const PixelBox& b = parts.completion_box;
      Canvas& bar = k.bar_work;
      if (bar.width != b.w || bar.height != b.h || bar.shares_pixels() || bar.pixels.size() != bar.pixel_count())
        bar = Canvas(b.w, b.h);
      std::memcpy(static_cast<void*>(bar.pixels.discard()), parts.completion_base.data(), bar.pixel_count() * sizeof(Pixel));
      draw_completion_bar(bar, pal, parts.completion_bar, parts.completion_percent, completion_bar_grow(grow_t), s,
                          -static_cast<float>(b.x), -static_cast<float>(b.y));
      stamp_layer(frame, bar, b.x, b.y);
      drawn = box_union(drawn, b);
      moving = true;
    }
  }
  return moving;
}

}  // namespace

ListFrame render_list_view(ThemeId theme, uint8_t language, float scale, const Pack& pack,
                           const ProgressMap& progress, ListIcons& icons, const ListView& view) {
  // A client area that cannot hold the list still gets a picture, tiny and drawn with sane numbers.
  float s = scale;
  if (!(s >= 0.01f)) s = 0.01f;
  if (s > 2.0f) s = 2.0f;
  FontFaceScope face(theme_uses_segoe(theme));
  KeptPage& k = kept_page();
  const uint64_t key = list_page_key(theme, language, s, pack, progress, view);
  const bool reopened = !(view.shown_for >= k.last_shown_for);
  k.last_shown_for = view.shown_for;
  const float t = since(view.shown_for, view.changed_at);
  // A reveal never carries over into another opening or another theme.
  if (k.from && (reopened || k.theme != theme)) {
    recycle_pixels(std::move(*k.from));
    k.from.reset();
  }

  bool page_drawn = false;
  if (!k.valid || k.key != key) {
    page_drawn = true;
    Change change = Change::None;
    if (k.valid && !reopened && k.theme == theme) {
      if (view.tab != k.tab) change = Change::Tab;
      else if (is_list_tab(view.tab) && view.page != k.shown_page) change = Change::Page;
      else if (theme != ThemeId::own && is_list_tab(view.tab) && view.row != k.row) change = Change::Row;
    }
    Canvas old = std::move(k.page);
    if (change != Change::None && t < kChangeSeconds) {
      // The page shown so far is what the new one rises out of.
      if (k.from) recycle_pixels(std::move(*k.from));
      k.from = std::move(old.pixels);
      k.reveal_change = static_cast<uint8_t>(change);
    }
    recycle_canvas(std::move(old));

    // The kept page is drawn from the view at rest (its time fields are not in the key): whatever
    // moves is added per frame, never frozen into the page half way.
    ListView at_rest = view;
    at_rest.shown_for = (view.shown_for > 0.0f ? view.shown_for : 0.0f) + 1000.0f;
    at_rest.changed_at = 0.0f;
    at_rest.tab_changed_at = -1.0f;
    at_rest.previous_selection = view.settings.sel;
    k.parts.clear();
    k.page = draw_page(theme, language, s, pack, progress, icons, at_rest, k.parts);
    ++k.draws;
    // A request past the last page shows the page already shown: nothing to reveal.
    if (change == Change::Page && k.from && k.parts.shown_page == k.shown_page) {
      recycle_pixels(std::move(*k.from));
      k.from.reset();
    }
    k.valid = true;
    k.key = key;
    k.theme = theme;
    k.tab = view.tab;
    k.shown_page = is_list_tab(view.tab) ? k.parts.shown_page : 0;
    k.row = view.row;
  }

  ListFrame f;
  f.canvas = k.page;
  PixelBox moved;
  bool moving = draw_moving_parts(f.canvas, k, theme, language, view, s, moved);

  if (k.from) {
    if (k.from->size() == f.canvas.pixel_count() && attach_reveal(f.canvas, theme, view.tab, static_cast<Change>(k.reveal_change), t, s)) {
      f.canvas.previous = *k.from;
      moving = true;
    } else {
      f.canvas.reveal.reset();
      recycle_pixels(std::move(*k.from));
      k.from.reset();
    }
  }

  const float a = view.shown_for == view.shown_for ? enter_ease(view.shown_for / kOpenSeconds) : 1.0f;
  const float rise = std::round((1.0f - a) * kOpenRise);
  if (!(a >= 0.999f && rise == 0.0f)) {
    Transform tr;
    tr.alpha = a;
    tr.offset_y = rise;
    f.canvas.transform = tr;
  }
  f.animating = moving || view.shown_for < kOpenSeconds || t < kChangeSeconds;
  // Over the same page without a transform, this frame differs from the last one only where either
  // had something over the page.
  moved = box_union(moved, reveal_box(f.canvas));
  if (!page_drawn && !f.canvas.transform && !k.last_transformed) f.changed = box_union(moved, k.last_moving);
  k.last_moving = moved;
  k.last_transformed = f.canvas.transform.has_value();
  if (page_drawn || k.from) k.rested = false;
  if (!f.animating && !k.rested) {
    // At rest the spare array (the page a change rose out of, or the one before) has no use until
    // the next page, and the kept page's storage may still have memory that pictures drawn in it
    // before needed: both go back. The next page reserves its storage anew.
    drop_spare_canvas();
    k.page.pixels.trim();
    k.rested = true;
  }
  return f;
}

void release_list_pictures() {
  forget_kept_page();
  release_own_panel();
  release_settings_highlight();
  clear_backdrop_cache();
  release_frame_scratch();
}

}  // namespace ach
