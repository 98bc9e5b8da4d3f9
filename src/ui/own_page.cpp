/*
 * Draws the own theme's list page at a given scale and reports in PageParts what the caller needs
 * to animate over it. draw_own_page starts from a copy of the panel that own_panel keeps per
 * thread, adds subtitle, share ring and tab bar, then fills the body with list tiles or the
 * Settings or Hundred content. On a list tab own_paging runs first, because both the strip and the
 * tile loop depend on its slot count. The kept panel outlives a call until its key changes or
 * release_own_panel drops it.
 */
#include "ui/own_page.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/fmt.h"
#include "gfx/backdrop.h"
#include "gfx/image.h"
#include "lang/lang.h"
#include "skin/theme.h"
#include "text/glyph_source.h"
#include "text/text.h"
#include "ui/settings_view.h"
#include "ui/toast_glyphs.h"

namespace ach {
namespace {

const Rgba kGold = rgb8(244, 194, 91);
const Rgba kAmber = rgb8(217, 130, 43);
const Rgba kTitle = rgb8(245, 243, 250);
const Rgba kSecondary = rgb8(166, 162, 181);
const Rgba kDim = rgb8(109, 105, 124);
const Rgba kTrack = rgb8(58, 55, 70);
// Also the rim of the unlocked badge and the keyhole of the padlock, so both read as holes down to
// the tile.
const Rgba kTileBottom = rgb8(30, 28, 38);

// A canvas side for a design length: at least one pixel, and never a size nothing could hold.
uint32_t canvas_side(float v) {
  const float c = std::ceil(v);
  // Written as a negated comparison so that NaN also ends up as 1. Both limits are tested before
  // the cast, since converting a float outside the range of uint32_t is undefined.
  if (!(c >= 1.0f)) return 1;
  return c < 16384.0f ? static_cast<uint32_t>(c) : 16384u;
}

// The corners are canvas pixels, already scaled: callers pass the box of the shape being filled so
// the gradient spans exactly that shape.
Paint gold(float x0, float y0, float x1, float y1) { return Paint::linear(x0, y0, x1, y1, kGold, kAmber); }

// The source's picture when it is one that can be drawn; a damaged one shows the star instead.
const Image* usable_icon(ListIcons& icons, uint32_t id) {
  const Image* img = icons.icon(id);
  // The sides are limited before they are multiplied, and the pixel array may be longer than width
  // × height but never shorter. Callers treat null as "no picture" and choose their own fallback.
  if (!img || img->width == 0 || img->height == 0 || img->width > kImageMaxSide || img->height > kImageMaxSide ||
      img->pixels.size() < static_cast<size_t>(img->width) * img->height) {
    return nullptr;
  }
  return img;
}

// What every own page has at a scale, whatever it lists: the panel, the emblem, the title, the
// share ring's track and the accent line. Drawn once per scale and glyph source on this thread and
// copied under each new page; nothing drawn later overlaps these, so the picture is the same as
// drawing them in page order.
struct KeptPanel {
  // The scale is compared by its bits, so any change of scale, however small, draws the panel
  // anew.
  uint32_t scale_bits = 0;
  const GlyphSource* glyphs = nullptr;
  bool segoe = false;
  Canvas canvas;
};
thread_local KeptPanel tl_panel;

// The reference stays good only until the next call with another key or release_own_panel on this
// thread, so callers copy from it at once. The title is text, which is why the glyph source and
// the face flag belong to the key beside the scale.
const Canvas& own_panel(float s) {
  KeptPanel& kept = tl_panel;
  const uint32_t bits = std::bit_cast<uint32_t>(s);
  const GlyphSource* glyphs = &glyph_source();
  const bool segoe = font_face_flag();
  if (kept.canvas.pixel_count() != 0 && kept.scale_bits == bits && kept.glyphs == glyphs && kept.segoe == segoe) {
    return kept.canvas;
  }
  // An empty canvas also marks the panel as not drawn: should making the new one fail, the next
  // call finds no pixels and tries again.
  kept.canvas = Canvas();  // the old panel goes before the new one is made
  Canvas c(canvas_side(kOwnPageWidth * s), canvas_side(kOwnPageHeight * s));
  draw_shadow(c, 20 * s, 26 * s, 1094 * s, 894 * s, 22 * s, 18 * s, rgb8(0, 0, 0, 0.55f));
  fill_round_rect(c, 20 * s, 20 * s, 1094 * s, 894 * s, 22 * s,
                  Paint::linear(20 * s, 20 * s, 20 * s, 914 * s, rgb8(40, 33, 55, 0.97f), rgb8(18, 17, 24, 0.97f)));
  stroke_round_rect(c, 20 * s, 20 * s, 1094 * s, 894 * s, 22 * s, 1.2f * s, rgb8(255, 255, 255, 0.07f));
  draw_star_emblem(c, 68 * s, 70 * s, 26 * s, true);
  // The title is the same in every language.
  draw_text(c, "Achievements", 108 * s, 42 * s, 600 * s, 40 * s, 31 * s, 700, kTitle, kAlignLeft);
  // A full ring in the track colour; draw_own_page lays the share over it with the same centre,
  // radius and width, so the two calls must change together.
  draw_ring(c, 1056 * s, 70 * s, 34 * s, 6 * s, 1.0f, kTrack);
  fill_round_rect(c, 42 * s, 118 * s, 1050 * s, 2 * s, 2 * s,
                  Paint::linear(42 * s, 118 * s, 1092 * s, 118 * s, rgb8(244, 194, 91, 0.8f), rgb8(139, 92, 246, 0.0f)));
  kept = KeptPanel{bits, glyphs, segoe, std::move(c)};
  return kept.canvas;
}

// Bundles the arguments of one draw_own_page call for its helpers. It holds references only, so it
// must not outlive that call; a const Page still lets them draw into c.
struct Page {
  Canvas& c;
  float s;
  uint8_t language;
  const Pack& pack;
  const ProgressMap& progress;
  ListIcons& icons;
  const ListView& view;
};

// The padlock a masked entry shows instead of its picture, centred in the icon box.
void draw_masked_icon(Canvas& c, float bx, float by, float size, float s) {
  fill_round_rect(c, bx, by, size, size, 12 * s, kTrack);
  const float cx = bx + size * 0.5f, cy = by + size * 0.5f, u = 0.62f * size;
  draw_ring(c, cx, cy - 0.12f * u, 0.3f * u, 0.09f * u, 1.0f, kDim);
  // The body starts at cy - 0.1u, just below the ring's centre at cy - 0.12u, and so hides the
  // ring's lower part and leaves an arch. Drawn in the other order, the whole ring would show.
  fill_round_rect(c, cx - 0.36f * u, cy - 0.1f * u, 0.72f * u, 0.52f * u, 0.08f * u, kDim);
  fill_circle(c, cx, cy + 0.12f * u, 0.07f * u, kTileBottom);
}

void draw_unlocked_badge(Canvas& c, float bx, float by, float s) {
  fill_circle(c, bx, by, 12.5f * s, kTileBottom);
  fill_circle(c, bx, by, 10 * s, gold(bx - 10 * s, by - 10 * s, bx + 10 * s, by + 10 * s));
  const Rgba ink = rgb8(26, 23, 32);
  draw_line(c, bx - 4.2f * s, by + 0.2f * s, bx - 1 * s, by + 3.4f * s, 2.6f * s, ink);
  draw_line(c, bx - 1 * s, by + 3.4f * s, bx + 4.5f * s, by - 3 * s, 2.6f * s, ink);
}

// x and y are the tile's top left corner in canvas pixels, already scaled; the tile is 520 × 74
// design units.
void draw_tile(const Page& p, float x, float y, uint32_t id) {
  Canvas& c = p.c;
  const float s = p.s;
  const EntryText e = entry_text(p.language, p.pack, p.progress, id, p.view.show_hidden);
  const auto it = p.progress.find(id);
  const uint64_t when = it == p.progress.end() ? 0 : it->second.unlocked_unix;
  // Stored percents never pass 100; a damaged record must not push the bar out of its tile.
  const uint32_t percent = it == p.progress.end() ? 0 : std::min<uint32_t>(it->second.percent, 100);
  // An id without a progress record counts as locked at 0 percent; any unlock time other than 0
  // counts as unlocked.
  const bool unlocked = when != 0;

  fill_round_rect(c, x, y, 520 * s, 74 * s, 14 * s,
                  Paint::linear(x, y, x, y + 74 * s, unlocked ? rgb8(57, 49, 40) : rgb8(38, 35, 47), kTileBottom));
  stroke_round_rect(c, x, y, 520 * s, 74 * s, 14 * s, 1 * s,
                    unlocked ? rgb8(244, 194, 91, 0.22f) : rgb8(255, 255, 255, 0.07f));

  const float bx = x + 11 * s, by = y + 9 * s, box = 56 * s;
  if (e.masked) {
    draw_masked_icon(c, bx, by, box, s);
  } else if (const Image* icon = usable_icon(p.icons, id)) {
    // The gold plate goes under the picture: 61 units against 56, placed 2.5 further out on each
    // side, which leaves an even gold border.
    if (unlocked) {
      fill_round_rect(c, x + 8.5f * s, y + 6.5f * s, 61 * s, 61 * s, 14 * s,
                      gold(x + 8.5f * s, y + 6.5f * s, x + 69.5f * s, y + 67.5f * s));
    }
    draw_image(c, *icon, bx, by, box, 12 * s, !unlocked);
  } else {
    draw_star_emblem(c, bx + box * 0.5f, by + box * 0.5f, 28 * s, unlocked);
  }
  if (unlocked && !e.masked) draw_unlocked_badge(c, x + 64 * s, y + 62 * s, s);

  const float tx = x + 81 * s;
  const bool described = !e.description.empty();
  const bool bar = !unlocked && !e.masked && percent > 0;
  // Without a description the 26 unit line sits in the middle of the tile (24 + 13 = 37, half of
  // 74). A progress bar lifts the name by 6 to make room, and the status text follows name_y.
  float name_y = y + (described ? 12 : 24) * s;
  if (bar) name_y -= 6 * s;
  draw_text(c, e.name, tx, name_y, 327 * s, 26 * s, 18 * s, 600, e.masked ? kSecondary : kTitle, kAlignLeft);
  if (described) {
    draw_text(c, e.description, tx, y + 38 * s, 425 * s, 22 * s, 14 * s, 400, e.masked ? kDim : kSecondary,
              kAlignLeft);
  }

  if (unlocked) {
    draw_text(c, entry_status(p.language, p.progress, id, e.masked), x + 396 * s, name_y, 112 * s, 26 * s,
              13.5f * s, 600, rgb8(244, 194, 91, 0.9f), kAlignRight);
  } else if (bar) {
    draw_text(c, entry_status(p.language, p.progress, id, e.masked), x + 396 * s, name_y, 112 * s, 26 * s, 15 * s,
              700, kSecondary, kAlignRight);
    fill_round_rect(c, tx, y + 62 * s, 423 * s, 4 * s, 2 * s, kTrack);
    // 50 percent gives 211.5 units and 1 percent 4.23, just over the floor of 4, the bar's own
    // height. The cap at 100 above keeps the fill within the 423 unit track.
    const float fill = std::max(static_cast<float>(percent) * 423.0f / 100.0f, 4.0f) * s;
    fill_round_rect(c, tx, y + 62 * s, fill, 4 * s, 2 * s, gold(tx, 0, tx + fill, 0));
  }
}

// Shows at most the first three ids of recent, in the order given. The strip covers the place of
// the first tile row, which own_paging keeps free through strip_slots.
void draw_strip(const Page& p, const std::vector<uint32_t>& recent) {
  Canvas& c = p.c;
  const float s = p.s;
  const TextSet& tx = texts(p.language);
  fill_round_rect(c, 42 * s, 174 * s, 1050 * s, 74 * s, 14 * s, Rgba{0.96f, 0.76f, 0.36f, 0.045f});
  // Measured with the size and weight it is drawn with, so the centred label keeps 17 units on
  // either side.
  const float label_w = measure_text(tx.recent_unlocked, 15 * s, 600);
  const float label_box = 34 * s + label_w;
  draw_text(c, tx.recent_unlocked, 42 * s, 174 * s, label_box, 74 * s, 15 * s, 600, kGold, kAlignCentre);

  const size_t count = std::min<size_t>(recent.size(), 3);
  const float rest_x = 42 * s + label_box, rest_w = 1092 * s - rest_x;
  // Guards the division by count, and leaves just the label when a long one takes up the whole
  // width.
  if (count == 0 || !(rest_w > 0)) return;
  const float slot_w = rest_w / static_cast<float>(count);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t id = recent[i];
    const float sx = rest_x + slot_w * static_cast<float>(i);
    fill_round_rect(c, sx, 191 * s, 1 * s, 40 * s, 0, rgb8(255, 255, 255, 0.07f));
    // A souvenir of the unlock shows as a 16:9 picture of the game in the picture's place, the
    // achievement's own picture as a small badge on its corner.
    const Image* souvenir = p.icons.souvenir(id);
    // Text begins 12 units after the picture: 16 + 44 + 12 = 72 for a square one. With a souvenir
    // the badge ends at 98, which gives 110.
    float text_x = 72;
    if (souvenir) {
      draw_image_cover(c, *souvenir, sx + 16 * s, 189 * s, 78 * s, 44 * s, 10 * s);
      if (const Image* icon = usable_icon(p.icons, id)) {
        // A 26 unit plate behind the 22 unit badge sets it off from the souvenir by 2 units all
        // round.
        fill_round_rect(c, sx + 72 * s, 209 * s, 26 * s, 26 * s, 8 * s, rgb8(20, 18, 28));
        draw_image(c, *icon, sx + 74 * s, 211 * s, 22 * s, 6 * s, false);
      }
      text_x = 110;
    } else if (const Image* icon = usable_icon(p.icons, id)) {
      draw_image(c, *icon, sx + 16 * s, 189 * s, 44 * s, 10 * s, false);
    } else {
      draw_star_emblem(c, sx + 38 * s, 211 * s, 21 * s, true);
    }
    const EntryText e = entry_text(p.language, p.pack, p.progress, id, p.view.show_hidden);
    draw_text(c, e.name, sx + text_x * s, 188 * s, slot_w - (text_x + 12) * s, 24 * s, 16 * s, 600, kTitle, kAlignLeft);
    const uint64_t when = unlock_time(p.progress, id);
    // Times 0 and 1 get no date line, although draw_tile counts a time of 1 as unlocked.
    if (when > 1) {
      draw_text(c, format_unlock_date(p.language, when), sx + text_x * s, 212 * s, slot_w - (text_x + 12) * s, 20 * s,
                14 * s, 400, kSecondary, kAlignLeft);
    }
  }
}

}  // namespace

// Affects the calling thread's panel alone, as the storage is thread_local.
void release_own_panel() { tl_panel = KeptPanel{}; }

OwnPaging own_paging(size_t n, Tab tab, uint32_t unlocked, uint32_t requested_page) {
  OwnPaging p;
  p.strip_slots = tab == Tab::All && unlocked > 0 ? 2 : 0;
  p.pages = page_count(n, kOwnSlots, p.strip_slots);
  // Relies on page_count giving at least 1: with 0 the unsigned subtraction would wrap and the
  // request would pass unclamped.
  p.page = std::min(requested_page, p.pages - 1);
  return p;
}

std::string own_subtitle(uint8_t language, const Pack& pack, const ListCounts& counts,
                         const std::optional<uint64_t>& play_time_ms) {
  const TextSet& tx = texts(language);
  constexpr std::string_view kJoin = "  \u00B7  ";
  std::string out = fill_placeholders(tx.count_of, format("{}", counts.unlocked), format("{}", counts.total));
  if (!pack.name.empty()) {
    out += kJoin;
    // A pack with a folder but no name adds nothing here; the hint is for packs that have neither.
    out += pack.name;
  } else if (!pack.folder) {
    out += kJoin;
    out += tx.no_names;
  }
  if (play_time_ms) {
    out += kJoin;
    out += play_time_line(*play_time_ms, language);
  }
  return out;
}

Canvas draw_own_page(uint8_t language, float scale, const Pack& pack, const ProgressMap& progress, ListIcons& icons,
                     const ListView& view, PageParts& parts) {
  const float s = scale;
  // The page is drawn into the copy, so the kept panel never picks up anything of a single page.
  Canvas c = spare_copy(own_panel(s));
  const ThemePalette pal = theme_palette(ThemeId::own);
  const TextSet& tx = texts(language);
  const Page p{c, s, language, pack, progress, icons, view};

  const std::vector<uint32_t> ids = list_ids(pack, progress);
  const ListCounts counts = list_counts(ids, progress);

  // Over the panel: the subtitle, the share on the ring, the tab bar.
  draw_text(c, own_subtitle(language, pack, counts, view.play_time), 108 * s, 80 * s, 890 * s, 26 * s, 16 * s, 400,
            kSecondary, kAlignLeft);
  draw_ring(c, 1056 * s, 70 * s, 34 * s, 6 * s, counts.share(), gold(1022 * s, 36 * s, 1090 * s, 104 * s));
  // Widened to 64 bits before the multiplication so it cannot overflow, and rounded down: 53 of 54
  // shows 98%, and 100% appears only once everything is unlocked. An empty list shows 0%.
  const uint64_t share = counts.total ? uint64_t{100} * counts.unlocked / counts.total : 0;
  draw_text(c, format("{}%", share), 1022 * s, 56 * s, 68 * s, 28 * s, 17 * s, 700, kTitle, kAlignCentre);
  // Position and width go in as design units with s beside them, unlike the scaled values passed
  // to the drawing calls above.
  draw_kept_tab_bar(c, parts, pal, language, counts, view.tab, 42, 130, 1050, TabStyle::Pill, s);

  if (is_list_tab(view.tab)) {
    const std::vector<uint32_t> shown = tab_ids(ids, progress, view.tab);
    const OwnPaging paging = own_paging(shown.size(), view.tab, counts.unlocked, view.page);
    // The clamped page, not the requested one: render_list_view compares it with the page shown
    // before and drops the reveal when a request past the end changed nothing.
    parts.shown_page = paging.page;
    if (shown.empty()) {
      draw_text(c, empty_tab_text(language, pack), 20 * s, 174 * s, 1094 * s, 672 * s, 20 * s, 400, kDim, kAlignCentre);
    } else {
      if (paging.strip_slots && paging.page == 0) draw_strip(p, tab_ids(ids, progress, Tab::Unlocked));
      const size_t first = static_cast<size_t>(paging.page) * kOwnSlots;
      // With the strip, page 0 starts at slot 2, which holds position 0, and ends at position 13;
      // page 1 starts at 16 + 0 - 2 = 14, so no id is skipped or repeated. Starting at strip_slots
      // also keeps the unsigned pos from wrapping on page 0.
      for (uint32_t k = paging.page == 0 ? paging.strip_slots : 0; k < kOwnSlots; ++k) {
        const size_t pos = first + k - paging.strip_slots;
        if (pos >= shown.size()) break;
        // Slots fill row by row with 10 units between tiles: slot 5 is column 1, row 2, at 572,
        // 342.
        const float x = (42 + 530 * static_cast<float>(k % 2)) * s;
        const float y = (174 + 84 * static_cast<float>(k / 2)) * s;
        draw_tile(p, x, y, shown[pos]);
      }
    }
    draw_text(c, fill_placeholders(tx.page_of, format("{}", paging.page + 1), format("{}", paging.pages)), 852 * s,
              862 * s, 240 * s, 30 * s, 14 * s, 600, kSecondary, kAlignRight);
  } else {
    // Canvas pixels, unlike the tab bar's design units. Set only off the list tabs;
    // render_list_view tests body_w before it blends the settings highlight into this box.
    parts.body_x = kOwnBodyX * s, parts.body_y = kOwnBodyY * s;
    parts.body_w = kOwnBodyW * s, parts.body_h = kOwnBodyH * s;
    if (view.tab == Tab::Settings) {
      // The rows only: the highlight moves over the kept page (render_list_view).
      draw_settings_rows(c, pal, parts.body_x, parts.body_y, parts.body_w, parts.body_h, view.settings, s);
    }
    if (view.tab == Tab::Hundred) {
      draw_kept_completion(c, parts, ThemeId::own, pal, language, parts.body_x, parts.body_y, parts.body_w,
                           parts.body_h, view.completion, s);
    }
  }

  draw_hint_bar(c, pal, language, ThemeId::own, view, 42, 865, s);
  return c;
}

}  // namespace ach
