/*
 * Draws what the console looks share and supplies the pieces their rows are made from.
 * draw_page_frame paints the strip, play time, tab bar and hint bar, then either paints a settings
 * or completion body and notes its box in PageParts, or returns the ids of the rows on the shown
 * page for the caller to draw. whole_page later lays the settings highlight over a copy of that
 * page, so it needs the PageParts filled by the frame. Positions are design units, multiplied by s
 * at each drawing call.
 */
#include "ui/console_page.h"

#include <algorithm>
#include <cmath>

#include "base/fmt.h"
#include "gfx/image.h"
#include "lang/lang.h"
#include "list/list_content.h"
#include "text/text.h"
#include "ui/list_frame.h"
#include "ui/settings_view.h"
#include "ui/toast.h"
#include "ui/toast_glyphs.h"

namespace ach {
namespace {

constexpr Rgba kWhite{1, 1, 1, 1};
constexpr Rgba kGlyphDark = rgb8(16, 21, 33);

Rgba mix_rgb(Rgba a, Rgba b, float t, float alpha) {
  return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, alpha};
}

// The numbers that differ between the two looks' shared parts.
struct FrameLook {
  float column_x, column_w;
  uint16_t strip_title_weight;
  Rgba strip_tile;
  float strip_icon;
  uint16_t strip_name_weight;
};

FrameLook frame_look(ThemeId theme, const ThemePalette& pal) {
  if (theme == ThemeId::playstation) return {60, 876, 400, Rgba{pal.text.r, pal.text.g, pal.text.b, 0.08f}, 38, 400};
  return {410, 970, 600, rgb8(44, 44, 46), 40, 600};
}

void draw_strip(Canvas& c, ThemeId theme, const ThemePalette& pal, const FrameLook& look, uint8_t language,
                const Pack& pack, const ProgressMap& progress, ListIcons& icons, const std::vector<uint32_t>& unlocked,
                bool show_hidden, float s) {
  draw_text(c, texts(language).recent_unlocked, look.column_x * s, 170 * s, look.column_w * s, 22 * s, 16 * s,
            look.strip_title_weight, pal.text, kAlignLeft);
  // Five tiles with four gaps of 8 fill the column exactly: for 970, 978 / 5 - 8 = 187.6, and 5 ×
  // 187.6 + 32 = 970.
  const float w = (look.column_w + 8) / 5 - 8;
  const float icon = look.strip_icon;
  const size_t count = std::min<size_t>(unlocked.size(), 5);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t id = unlocked[i];
    const float tx = look.column_x + static_cast<float>(i) * (w + 8);
    fill_round_rect(c, tx * s, 197 * s, w * s, 60 * s, pal.radius * s, look.strip_tile);
    if (const Image* img = icons.icon(id)) {
      draw_image(c, *img, (tx + 8) * s, (227 - icon / 2) * s, icon * s, 4 * s, false);
    } else {
      draw_trophy_glyph(c, (tx + 8 + icon / 2) * s, 227 * s, 0.42f * icon * s, Paint::solid(pal.text), pal.track);
    }
    const EntryText et = entry_text(language, pack, progress, id, show_hidden);
    // The text runs from 8 past the icon to 8 before the tile's right edge; the status and the
    // score or trophy share its lower line from opposite ends.
    const float n = tx + 8 + icon + 8, nw = tx + w - 8 - n;
    // One line, narrowed before it is cut: a name broken in two would crowd the date under it.
    draw_text_shrink(c, et.name, n * s, 199 * s, nw * s, 34 * s, 14 * s, 11 * s, look.strip_name_weight, pal.text,
                     kAlignLeft);
    draw_text(c, entry_status(language, progress, id, false), n * s, 231 * s, nw * s, 19 * s, 13 * s, 400,
              pal.text_secondary, kAlignLeft);
    if (theme == ThemeId::xbox) {
      draw_text(c, format("{} G", toast_score(id)), n * s, 231 * s, nw * s, 19 * s, 13 * s, 600, pal.accent,
                kAlignRight);
    } else {
      draw_grade_trophy(c, (n + nw - 9) * s, 240 * s, 11 * s, console_grade_colour(console_grade(id)), true);
    }
  }
}

}  // namespace

// The cast holds only while both enums number their grades alike. console_grade_colour casts the
// other way and answers platinum before it does.
ConsoleGrade console_grade(uint32_t id) { return static_cast<ConsoleGrade>(toast_grade(id)); }

Rgba console_grade_colour(ConsoleGrade grade) {
  if (grade == ConsoleGrade::platinum) return rgb8(169, 212, 255);
  return grade_colour(static_cast<TrophyGrade>(grade));
}

ConsoleCounts console_counts(const std::vector<uint32_t>& ids, const ProgressMap& progress) {
  ConsoleCounts k;
  for (uint32_t id : ids) {
    const uint32_t score = toast_score(id);
    ++k.total;
    k.score_total += score;
    if (unlock_time(progress, id) != 0) {
      ++k.unlocked;
      k.score_unlocked += score;
      ++k.grades[static_cast<size_t>(console_grade(id))];
    }
  }
  // Replaces whatever the loop counted in this slot: platinum is 1 exactly when the list is not
  // empty and every entry in it is unlocked.
  k.grades[static_cast<size_t>(ConsoleGrade::platinum)] = k.total > 0 && k.unlocked == k.total ? 1 : 0;
  return k;
}

// Both shares in whole numbers, so an exact share never comes out one below in float arithmetic.
std::string xbox_share_text(const ConsoleCounts& k) {
  // An empty list divides by 1 and reads 0%. The fraction is dropped, so 199 of 200 reads 99%.
  const uint64_t total = k.score_total == 0 ? 1 : k.score_total;
  return format("{}%", static_cast<uint64_t>(k.score_unlocked) * 100 / total);
}

std::string playstation_share_text(const ConsoleCounts& k) {
  const uint64_t total = k.total == 0 ? 1 : k.total;
  // Rounds to the nearest, halves up, by adding half the divisor first: 1 of 8 is (200 + 8) / 16 =
  // 13%.
  return format("{}%", (static_cast<uint64_t>(k.unlocked) * 200 + total) / (2 * total));
}

ConsoleRows console_rows(ThemeId theme, bool strip) {
  // Ten rows end at 744 in every case, just above the separator at 754; the strip only moves the
  // first one down by 95. On playstation a row is 47 high with the strip and 56.5 without.
  const float first = theme == ThemeId::playstation ? (strip ? 274.0f : 179.0f) : (strip ? 276.0f : 181.0f);
  return {first, (744.0f - first) / 10.0f};
}

// Has to match the strip's condition in draw_page_frame, or rows placed by console_rows would
// leave a gap or run over the strip.
bool console_strip_shown(Tab tab, const ConsoleCounts& counts) { return tab == Tab::All && counts.unlocked > 0; }

void draw_grade_trophy(Canvas& c, float cx, float cy, float S, Rgba g, bool unlocked) {
  Rgba light, dark;
  if (unlocked) {
    light = mix_rgb(g, kWhite, 0.68f, 1.0f);
    dark = mix_rgb(g, kGlyphDark, 0.32f, 1.0f);
  } else {
    const Rgba pale = mix_rgb(g, rgb8(156, 168, 187), 0.42f, 0.86f);
    // mix_rgb takes the final alpha as given, so it is moved towards 1 here by the same share as
    // the colour: 0.86 + 0.33 × 0.14 is about 0.906.
    light = mix_rgb(pale, kWhite, 0.33f, 0.86f + 0.33f * 0.14f);
    dark = mix_rgb(pale, kGlyphDark, 0.32f, 0.86f + 0.32f * 0.14f);
  }
  const Paint paint = Paint::linear(cx - 0.42f * S, cy - 0.33f * S, cx + 0.45f * S, cy + 0.5f * S, light, dark);
  if (unlocked) {
    draw_trophy_glyph(c, cx, cy, S, paint, kGlyphDark);
    return;
  }
  // The glyph is built of parts that overlap (cup and its top, stem, handles); each laid on at the
  // locked paint's alpha would show the overlaps nearly opaque, as bands across a see-through cup.
  // So it is drawn solid on the side and laid on as a whole with the paint's alpha.
  if (!(std::fabs(cx) < 1.0e7f && std::fabs(cy) < 1.0e7f && S > 0.0f && S < 4096.0f)) return;
  const float u = S / 16.0f, reach = 12.0f * u + std::max(2.0f * u, 0.85f) + 2.0f;
  // The corner is rounded down to a whole pixel so that side canvas pixels fall exactly on those
  // of c and need no resampling. The check above has already kept NaN and huge values away from
  // the casts that follow.
  const float bx = std::floor(cx - reach), by = std::floor(cy - 11.0f * u - 2.0f);
  const auto bw = static_cast<uint32_t>(std::ceil(cx + reach) - bx);
  const auto bh = static_cast<uint32_t>(std::ceil(cy + 10.8f * u + 2.0f) - by);
  Canvas solid(bw, bh);
  const Rgba light_solid{light.r, light.g, light.b, 1}, dark_solid{dark.r, dark.g, dark.b, 1};
  draw_trophy_glyph(solid, cx - bx, cy - by, S,
                    Paint::linear(paint.x0 - bx, paint.y0 - by, paint.x1 - bx, paint.y1 - by, light_solid, dark_solid),
                    kGlyphDark);
  const int64_t x0 = static_cast<int64_t>(bx), y0 = static_cast<int64_t>(by);
  // Clips the side canvas to c, in side canvas coordinates: with its left edge at -3, copying
  // starts at column 3. When nothing overlaps, the function returns before asking for a region to
  // write.
  const int64_t i0 = std::max<int64_t>(0, -x0), j0 = std::max<int64_t>(0, -y0);
  const int64_t i1 = std::min<int64_t>(bw, static_cast<int64_t>(c.width) - x0);
  const int64_t j1 = std::min<int64_t>(bh, static_cast<int64_t>(c.height) - y0);
  if (i0 >= i1 || j0 >= j1) return;
  const Pixel* src = solid.data();
  Pixel* out = c.write_region(static_cast<int>(x0 + i0), static_cast<int>(y0 + j0), static_cast<int>(x0 + i1),
                              static_cast<int>(y0 + j1));
  for (int64_t j = j0; j < j1; ++j) {
    for (int64_t i = i0; i < i1; ++i) {
      const Pixel& v = src[static_cast<size_t>(i) + static_cast<size_t>(j) * bw];
      if (!(v.a > 0.0f)) continue;
      const float X = static_cast<float>(x0 + i), Y = static_cast<float>(y0 + j);
      // Alpha comes from the see-through paint, not its solid copy, read at the pixel's centre in
      // c's own coordinates.
      const float k = paint_at(paint, X + 0.5f, Y + 0.5f).a * c.opacity;
      // The index counts from the canvas origin with the full canvas width, not from the corner of
      // the region asked for.
      Pixel& p = out[static_cast<size_t>(x0 + i) + static_cast<size_t>(y0 + j) * c.width];
      const float inv = 1.0f - v.a * k;
      // Source-over with premultiplied colour: v's colour already carries its coverage, so it is
      // scaled by k alone.
      p = Pixel{v.r * k + inv * p.r, v.g * k + inv * p.g, v.b * k + inv * p.b, v.a * k + inv * p.a};
    }
  }
}

// Built on a 24-unit grid around the centre. The shackle is an outline whose radius is half its
// width, which rounds its top; the body covers its lower end. The keyhole comes last because it
// lies over both.
void draw_closed_padlock(Canvas& c, float cx, float cy, float size, Rgba body, Rgba hole) {
  const float u = size / 24.0f;
  stroke_round_rect(c, cx - 7 * u, cy - 11 * u, 14 * u, 17 * u, 7 * u, 2.5f * u, body);
  fill_round_rect(c, cx - 9 * u, cy - 2 * u, 18 * u, 13 * u, 3 * u, body);
  fill_circle(c, cx, cy + 3 * u, 2 * u, hole);
  draw_line(c, cx, cy + 3 * u, cx, cy + 7 * u, 2 * u, hole);
}

// An empty result means there are no rows to draw: the tab is not a list, or its list is empty and
// the text saying so is already painted. shown_page is set only for list tabs, the body box only
// for the others.
std::vector<uint32_t> draw_page_frame(Canvas& c, ThemeId theme, const ThemePalette& pal, uint8_t language,
                                      const Pack& pack, const ProgressMap& progress, ListIcons& icons,
                                      const ListView& view, float s, PageParts& parts) {
  const TextSet& t = texts(language);
  const FrameLook look = frame_look(theme, pal);
  const std::vector<uint32_t> ids = list_ids(pack, progress);
  const ListCounts counts = list_counts(ids, progress);

  // 1. The strip of latest unlocks.
  if (view.tab == Tab::All && counts.unlocked > 0) {
    draw_strip(c, theme, pal, look, language, pack, progress, icons, tab_ids(ids, progress, Tab::Unlocked),
               view.show_hidden, s);
  }
  // 2. Play time.
  if (view.play_time) {
    draw_text(c, play_time_line(*view.play_time, language), 990 * s, 118 * s, 390 * s, 38 * s, 18 * s, 600, pal.text,
              kAlignRight);
  }
  // 3.-5. Tab bar, separator, hint bar.
  draw_kept_tab_bar(c, parts, pal, language, counts, view.tab, 60, 120, 1320, tab_style(theme), s);
  fill_round_rect(c, 60 * s, 754 * s, 1320 * s, 1 * s, 0, pal.hairline);
  draw_hint_bar(c, pal, language, theme, view, 60, 771, s);

  // 6. The tab's body.
  if (!is_list_tab(view.tab)) {
    const console_detail::Box b =
        view.tab == Tab::Settings ? console_detail::kSettingsBox : console_detail::kHundredBox;
    parts.body_x = b.x * s, parts.body_y = b.y * s, parts.body_w = b.w * s, parts.body_h = b.h * s;
    // The Settings rows only: the highlight moves over the kept page, as the completion view's bar
    // does while it grows in.
    if (view.tab == Tab::Settings) {
      draw_settings_rows(c, pal, parts.body_x, parts.body_y, parts.body_w, parts.body_h, view.settings, s);
    } else {
      draw_kept_completion(c, parts, theme, pal, language, parts.body_x, parts.body_y, parts.body_w, parts.body_h,
                           view.completion, s);
    }
    return {};
  }

  const std::vector<uint32_t> tab = tab_ids(ids, progress, view.tab);
  const uint32_t pages = page_count(tab.size(), kConsoleRowsPerPage, 0);
  // The subtraction is unsigned, so it relies on page_count giving at least 1 even for an empty
  // tab. A view.page past the end falls back to the last page, and shown_page reports the page
  // really drawn.
  const uint32_t page = std::min(view.page, pages - 1);
  parts.shown_page = page;
  draw_text(c, fill_placeholders(t.page_of, std::to_string(page + 1), std::to_string(pages)), 1110 * s, 769 * s,
            270 * s, 28 * s, 16 * s, 600, pal.text_secondary, kAlignRight);
  if (tab.empty()) {
    draw_text(c, empty_tab_text(language, pack), 80 * s, 350 * s, 1280 * s, 110 * s, 24 * s, 400,
              pal.text_secondary, kAlignCentre);
    return {};
  }
  // 7. The rows of the shown page.
  const size_t first = static_cast<size_t>(page) * kConsoleRowsPerPage;
  const size_t last = std::min(tab.size(), first + kConsoleRowsPerPage);
  return std::vector<uint32_t>(tab.begin() + static_cast<std::ptrdiff_t>(first),
                               tab.begin() + static_cast<std::ptrdiff_t>(last));
}

namespace console_detail {

// Works on a copy, so the kept page stays free of the highlight and can be reused when the
// selection moves. A body width of 0 means no body box was noted, and the page is returned as it
// is.
Canvas whole_page(ThemeId theme, const Canvas& kept, const PageParts& parts, const ListView& view, float s) {
  Canvas c = kept;
  if (view.tab == Tab::Settings && parts.body_w > 0) {
    blend_settings_highlight(c, theme_palette(theme), parts.body_x, parts.body_y, parts.body_w, parts.body_h,
                             view.settings.rows.size(), settings_highlight_at(view), s,
                             view.settings.sel);
  }
  return c;
}

// Gives 0 for an empty page too, where no row 0 exists, so callers must check the row count before
// using it as an index.
uint32_t selected_row(const ListView& view, size_t rows) {
  if (rows == 0) return 0;
  return std::min<uint32_t>(view.row, static_cast<uint32_t>(rows - 1));
}
// The text is fetched first because its masked flag steers the rest: a masked entry gets neither
// icon nor percent. The percent, capped at 100, is set only for a locked entry that has a progress
// record.
Entry console_entry(uint8_t language, const Pack& pack, const ProgressMap& progress, ListIcons& icons, uint32_t id,
                    bool show_hidden) {
  Entry e;
  e.text = entry_text(language, pack, progress, id, show_hidden);
  e.unlocked = unlock_time(progress, id) != 0;
  e.status = entry_status(language, progress, id, e.text.masked);
  if (!e.text.masked) e.icon = icons.icon(id);
  const auto it = progress.find(id);
  if (!e.text.masked && !e.unlocked && it != progress.end()) e.percent = std::min<uint32_t>(it->second.percent, 100);
  return e;
}

}  // namespace console_detail

}  // namespace ach
