/*
 * Lays out and draws the tab bar and the hint bar from the view passed in, keeping nothing between
 * frames. tab_bar_layout measures the labels and gives the boxes in pixels; draw_tab_bar_at places
 * the indicator between two of them and writes the labels over it. tab_slide_progress turns the
 * view's times into the share of the slide, which draw_tab_bar passes on. For the hint bar,
 * hint_groups decides what to show and draw_hint_bar walks the groups with a HintPen that moves
 * right as it draws.
 */
#include "ui/list_frame.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/fmt.h"
#include "lang/lang.h"
#include "text/text.h"
#include "ui/settings_view.h"

namespace ach {
namespace {

// Used both to measure and to draw, so a box fits the text that goes into it. Index 4 and anything
// above it give the settings title.
std::string tab_label(const TextSet& tx, const ListCounts& counts, size_t i) {
  switch (i) {
    case 0: return format("{}  {}", tx.tab_all, counts.total);
    case 1: return format("{}  {}", tx.tab_unlocked, counts.unlocked);
    case 2: return format("{}  {}", tx.tab_locked, counts.locked());
    case 3: return "100%";
    default: return std::string(tx.settings_title);
  }
}

// Blends alpha as well; t = 0 gives a, t = 1 gives b, and t is not clamped here.
Rgba mix(Rgba a, Rgba b, float t) {
  return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba with_alpha(Rgba c, float a) {
  c.a = a;
  return c;
}

// The whole pixel at or below a coordinate, held far inside the 32-bit range.
int32_t floor_px(float v) {
  const float f = std::floor(v);
  // Written as a negated comparison so that NaN lands here too; converting NaN or an out-of-range
  // float to an integer is undefined.
  if (!(f > -1.0e9f)) return -1000000000;
  return f < 1.0e9f ? static_cast<int32_t>(f) : 1000000000;
}

}  // namespace

TabStyle tab_style(ThemeId theme) {
  switch (theme) {
    case ThemeId::xbox: return TabStyle::Underline;
    case ThemeId::playstation: return TabStyle::FilledPill;
    case ThemeId::own:
    default: return TabStyle::Pill;
  }
}

TabBarLayout tab_bar_layout(uint8_t language, const ListCounts& counts, float x, float y, float width,
                            TabStyle style, float scale) {
  const TextSet& tx = texts(language);
  const float s = scale;
  TabBarLayout l;
  l.y = y * s;
  l.h = kTabBoxHeight * s;
  l.font = (style == TabStyle::Pill ? 15.0f : 18.0f) * s;
  // The two console styles never spread beyond 920 units, however wide the page offers; the pill
  // style may take the full width.
  const float available = (style == TabStyle::Pill ? width : std::min(width, 920.0f)) * s;
  float pad = 30.0f * s, gap = 10.0f * s;
  std::array<float, kTabCount> label_w{};
  float natural = 0;
  for (size_t i = 0; i < kTabCount; ++i) {
    label_w[i] = measure_text(tab_label(tx, counts, i), l.font, 600);
    natural += label_w[i] + pad;
  }
  // Too wide: shrink labels, padding and gaps together so the bar keeps its look.
  const float needed = 40.0f * s + natural;
  // The 40 units in `needed` are the four gaps of 10 between five boxes. With 1000 pixels needed
  // and 800 available, f is 0.8: padding of 30 becomes 24 and gaps of 10 become 8. The label
  // widths are scaled by the same factor as the font instead of being measured again. With no room
  // at all f is 0, which avoids a negative size.
  if (needed > available) {
    const float f = available > 0.0f ? available / needed : 0.0f;
    pad *= f, gap *= f, l.font *= f;
    for (float& w : label_w) w *= f;
  }
  float bx = x * s;
  for (size_t i = 0; i < kTabCount; ++i) {
    l.x[i] = bx;
    l.w[i] = label_w[i] + pad;
    bx += l.w[i] + gap;
  }
  return l;
}

float tab_slide_progress(const ListView& view) {
  const auto tab = static_cast<uint8_t>(view.tab);
  // A previous tab outside the bar, such as kNoTab, or equal to the current one means there is
  // nothing to slide from.
  if (view.previous_tab >= kTabCount || view.previous_tab == tab) return 1.0f;
  // The negated test treats a negative time and NaN alike, as no switch.
  if (!(view.tab_changed_at >= 0.0f)) return 1.0f;
  const float t = view.shown_for - view.tab_changed_at;
  if (t != t) return 1.0f;
  // A switch time later than shown_for counts as the start of the slide. With a switch at 1.0 s
  // and shown_for at 1.14 s, the ease gets 0.14 / 0.28 = 0.5. tab_sliding ends once the eased
  // value reaches 1, not by looking at the time itself.
  return enter_ease(std::max(t, 0.0f) / kTabSlideSeconds);
}

bool tab_sliding(const ListView& view) { return tab_slide_progress(view) < 1.0f; }

namespace {
// Seconds the highlight has been moving; far past its slide right after a switch to the tab.
float highlight_time(const ListView& view) {
  // A tie counts as a tab switch, so a selection change stamped at the same moment does not set
  // the highlight sliding.
  const bool switched = view.tab_changed_at >= 0.0f && view.tab_changed_at >= view.changed_at;
  if (switched || view.previous_selection == view.settings.sel) return 1.0e9f;
  return view.shown_for - view.changed_at;
}
}  // namespace

float settings_highlight_at(const ListView& view) {
  return settings_highlight_position(view.settings.sel, view.previous_selection, view.settings.rows.size(),
                                     highlight_time(view));
}

bool settings_highlight_sliding(const ListView& view) { return highlight_time(view) < kSettingsSlideSeconds; }

void draw_tab_bar(Canvas& canvas, const ThemePalette& palette, uint8_t language, const ListCounts& counts,
                  const ListView& view, float x, float y, float width, TabStyle style, float scale) {
  draw_tab_bar_at(canvas, palette, language, counts, view.tab, view.previous_tab, tab_slide_progress(view), x, y,
                  width, style, scale);
}

// The indicator is drawn before the labels, so the text stays on top of it. Boxes come from
// tab_bar_layout with the same arguments on each call, so a redrawn band lines up with the kept
// page only if position, width, counts and scale are the same.
void draw_tab_bar_at(Canvas& c, const ThemePalette& palette, uint8_t language, const ListCounts& counts, Tab tab,
                     uint8_t from, float e, float x, float y, float width, TabStyle style, float scale) {
  const TextSet& tx = texts(language);
  const float s = scale;
  const TabBarLayout l = tab_bar_layout(language, counts, x, y, width, style, s);
  const size_t cur = std::min<size_t>(static_cast<size_t>(tab), kTabCount - 1);
  // Without a valid starting tab both ends are the current box, so the indicator stands there
  // whatever `e` is.
  const size_t start = from < kTabCount ? from : cur;
  // Catches NaN as well as negative progress; std::min alone would not reliably do so.
  if (!(e >= 0.0f)) e = 0.0f;
  e = std::min(e, 1.0f);
  // Left edge and width are eased separately because the boxes differ in width: from x 100, width
  // 80 to x 200, width 120, halfway is x 150, width 100.
  const float ix = l.x[start] + (l.x[cur] - l.x[start]) * e;
  const float iw = l.w[start] + (l.w[cur] - l.w[start]) * e;

  switch (style) {
    case TabStyle::Pill:
      for (size_t i = 0; i < kTabCount; ++i) {
        // The current tab goes without an outline even while the indicator is still on its way to
        // it.
        if (i != cur) stroke_round_rect(c, l.x[i], l.y, l.w[i], l.h, 17 * s, 1 * s, palette.hairline);
      }
      fill_round_rect(c, ix, l.y, iw, l.h, 17 * s,
                      Paint::linear(ix, l.y, ix, l.y + l.h, palette.accent, mix(palette.accent, palette.ink, 0.15f)));
      break;
    case TabStyle::Underline:
      // The bar runs from 34 to 38 units below the top, ending exactly at kTabBandHeight; a
      // thicker or lower one would leave traces outside the redrawn band.
      fill_round_rect(c, ix, l.y + 34 * s, iw, 4 * s, 2 * s, palette.accent);
      break;
    case TabStyle::FilledPill:
      fill_round_rect(c, ix, l.y, iw, l.h, 17 * s, palette.accent);
      break;
  }

  for (size_t i = 0; i < kTabCount; ++i) {
    Rgba colour = palette.text_secondary;
    if (style == TabStyle::Underline) {
      // With the underline nothing passes behind the text, so the label colour switches at once
      // with the tab.
      if (i == cur) colour = palette.text;
    } else {
      // The label the indicator passes under turns dark with it.
      const float centre = l.x[i] + l.w[i] * 0.5f;
      if (centre >= ix && centre <= ix + iw) colour = palette.ink;
    }
    draw_text(c, tab_label(tx, counts, i), l.x[i], l.y, l.w[i], l.h, l.font, 600, colour, kAlignCentre);
  }
}

// Edges are rounded outwards and clamped to the canvas, the far edge never below the near one. The
// unsigned sizes therefore cannot wrap, and a band outside the canvas comes out empty.
PixelBox tab_bar_band(const Canvas& canvas, TabStyle style, float x, float y, float scale) {
  const int64_t cw = canvas.width, ch = canvas.height;
  int64_t x0 = 0, x1 = cw;
  if (style != TabStyle::Pill) {
    x0 = std::clamp<int64_t>(floor_px(x * scale), 0, cw);
    x1 = std::clamp<int64_t>(static_cast<int64_t>(x0) + std::ceil(985.0f * scale), x0, cw);
  }
  const int64_t y0 = std::clamp<int64_t>(floor_px(y * scale), 0, ch);
  // Negating around floor_px rounds up while keeping its range guard. At y 100 and scale 1.25 the
  // top is 125 and the bottom 172.5 becomes 173, so the band is 48 rows high.
  const int64_t y1 = std::clamp<int64_t>(-static_cast<int64_t>(floor_px(-(y + kTabBandHeight) * scale)), y0, ch);
  PixelBox b;
  b.x = static_cast<int32_t>(x0);
  b.y = static_cast<int32_t>(y0);
  b.w = static_cast<uint32_t>(x1 - x0);
  b.h = static_cast<uint32_t>(y1 - y0);
  return b;
}

// ---- Hint bar ----

HintGroups hint_groups(uint8_t language, ThemeId theme, const ListView& view) {
  // Groups are shown in the order they are added. The lambdas do not check the array's six places;
  // Settings uses the most, its own three plus filter and close. The groups hold views, so the
  // texts they point to must outlive them.
  const TextSet& tx = texts(language);
  const bool keys = view.hint == Hint::Keys;
  const bool ps = view.hint == Hint::PlayStation;
  HintGroups out;
  auto add_keys = [&](std::initializer_list<std::string_view> caps, std::string_view label) {
    HintGroup g;
    g.glyph = HintGlyph::Keys;
    // Not bounds-checked: a group has room for four keycaps, which the arrow keys on the console
    // pages fill.
    for (std::string_view k : caps) g.keys[g.key_count++] = k;
    g.label = label;
    out.group[out.count++] = g;
  };
  auto add = [&](HintGlyph glyph, uint8_t dpad, std::string_view label) {
    HintGroup g;
    g.glyph = glyph;
    g.dpad = dpad;
    g.label = label;
    // A pad hint other than PlayStation gets the LB and RB names.
    if (glyph == HintGlyph::Shoulder) {
      g.keys[0] = ps ? "L1" : "LB";
      g.keys[1] = ps ? "R1" : "RB";
      g.key_count = 2;
    }
    out.group[out.count++] = g;
  };

  if (view.tab == Tab::Settings) {
    if (keys) add_keys({"\u2191", "\u2193"}, tx.hint_choose);
    else add(HintGlyph::DPad, kDPadUp | kDPadDown, tx.hint_choose);
    if (keys) add_keys({"\u2190", "\u2192"}, tx.hint_change);
    else add(HintGlyph::DPad, kDPadLeft | kDPadRight, tx.hint_change);
    if (keys) add_keys({"Enter"}, tx.hint_do);
    else add(HintGlyph::FaceDo, 0, tx.hint_do);
  } else if (view.tab != Tab::Hundred) {
    // The own page marks no row, so it offers only paging. The console pages have a selection to
    // move; on a pad one cross with all four arms lit stands for that, while the keyboard gets a
    // separate group for the paging keys.
    if (theme == ThemeId::own) {
      if (keys) add_keys({"PgUp", "PgDn"}, tx.hint_pages);
      else add(HintGlyph::DPad, kDPadLeft | kDPadRight, tx.hint_pages);
    } else {
      if (keys) {
        add_keys({"\u2190", "\u2191", "\u2193", "\u2192"}, tx.hint_choose);
        add_keys({"PgUp", "PgDn"}, tx.hint_pages);
      } else {
        add(HintGlyph::DPad, kDPadLeft | kDPadUp | kDPadDown | kDPadRight, tx.hint_choose);
      }
    }
  }
  if (keys) add_keys({"Tab"}, tx.hint_filter);
  else add(HintGlyph::Shoulder, 0, tx.hint_filter);
  // The chord group carries no keys here; draw_hint_bar splits view.list_key_text when it draws
  // it.
  add(keys ? HintGlyph::Chord : HintGlyph::FaceClose, 0, tx.hint_close);
  return out;
}

namespace {

// A cursor along the hint bar. Each drawing method starts at x and leaves x at the right edge of
// what it drew; apart from plus, which brings its own margins, the caller adds the spacing.
struct HintPen {
  Canvas& c;
  const ThemePalette& pal;
  float s;
  float cy;  // the bar's centre line, pixels
  float x;   // the next glyph's left edge, pixels

  // Never below 9 pixels, to stay readable: at scale 0.5 the 12 units would be only 6 pixels.
  float key_size() const { return std::max(12.0f * s, 9.0f); }

  void keycap(std::string_view text) {
    const float ts = key_size();
    // Follows the text once the minimum size applies: at scale 0.5 the height is 9 × 1.6 = 14.4
    // pixels rather than 12. The width below is at least this height, so a single character gets a
    // square cap.
    const float h = std::max(24.0f * s, ts * 1.6f);
    const float pad = std::max(8.0f * s, ts * 0.6f);
    const float w = std::max(h, measure_text(text, ts, 700) + 2 * pad);
    const float top = cy - h * 0.5f, r = h * 0.25f;
    fill_round_rect(c, x, top, w, h, r, pal.track);
    stroke_round_rect(c, x, top, w, h, r, 1.0f * s, pal.hairline);
    draw_text(c, text, x, top, w, h, ts, 700, pal.text, kAlignCentre);
    x += w;
  }

  void plus() {
    const float ts = key_size();
    x += 3 * s;
    const float w = measure_text("+", ts, 700);
    draw_text(c, "+", x, cy - 12 * s, w, 24 * s, ts, 700, pal.text_secondary, kAlignLeft);
    x += w + 3 * s;
  }

  void dpad(uint8_t lit) {
    // The cross is 24 units across with bars 8 thick, which leaves arms of 8; the right and lower
    // arms therefore start 16 units in. Lit arms are painted over the base, and the bits are
    // tested one by one so several can be lit together.
    const float D = 24 * s, T = 8 * s, arm = (D - T) * 0.5f, r = 1.5f * s;
    const float top = cy - D * 0.5f;
    // Opaque, so the two bars do not show where they cross.
    Rgba base = mix(pal.text_dim, pal.ink, 0.45f);
    base.a = 1.0f;
    fill_round_rect(c, x, cy - T * 0.5f, D, T, r, base);
    fill_round_rect(c, x + arm, top, T, D, r, base);
    if (lit & kDPadLeft) fill_round_rect(c, x, cy - T * 0.5f, arm, T, r, pal.text);
    if (lit & kDPadRight) fill_round_rect(c, x + arm + T, cy - T * 0.5f, arm, T, r, pal.text);
    if (lit & kDPadUp) fill_round_rect(c, x + arm, top, T, arm, r, pal.text);
    if (lit & kDPadDown) fill_round_rect(c, x + arm, top + arm + T, T, arm, r, pal.text);
    x += D;
  }

  // Xbox style writes a letter, A or B; PlayStation style draws the symbol from lines or a ring,
  // so it needs no glyph for it.
  void face(bool confirm, bool playstation) {
    const float R = 12 * s, fx = x + R;
    fill_circle(c, fx, cy, R, pal.track);
    draw_ring(c, fx, cy, R, 1.5f * s, 1.0f, with_alpha(pal.text_secondary, 0.65f));
    if (!playstation) {
      draw_text(c, confirm ? "A" : "B", x, cy - R, 2 * R, 2 * R, 13 * s, 700, pal.text, kAlignCentre);
    } else if (confirm) {
      const float d = 4.5f * s;
      draw_line(c, fx - d, cy - d, fx + d, cy + d, 1.8f * s, pal.text);
      draw_line(c, fx - d, cy + d, fx + d, cy - d, 1.8f * s, pal.text);
    } else {
      draw_ring(c, fx, cy, 5.5f * s, 1.8f * s, 1.0f, pal.text);
    }
    x += 2 * R;
  }
};

}  // namespace

float draw_hint_bar(Canvas& canvas, const ThemePalette& palette, uint8_t language, ThemeId theme,
                    const ListView& view, float x, float y, float scale) {
  const float s = scale;
  const HintGroups groups = hint_groups(language, theme, view);
  // The bar is 24 units high, so its centre line is 12 below y. From here on the pen counts in
  // pixels, while x and y stay in design units.
  HintPen pen{canvas, palette, s, (y + 12.0f) * s, x * s};
  const bool ps = view.hint == Hint::PlayStation;
  for (uint8_t gi = 0; gi < groups.count; ++gi) {
    const HintGroup& g = groups.group[gi];
    // 20 units separate groups, with none before the first, and 7 separate a group's glyphs from
    // its label.
    if (gi > 0) pen.x += 20 * s;
    switch (g.glyph) {
      case HintGlyph::Keys:
      case HintGlyph::Shoulder:
        for (uint8_t k = 0; k < g.key_count; ++k) {
          if (k > 0) pen.x += 4 * s;
          pen.keycap(g.keys[k]);
        }
        break;
      case HintGlyph::Chord: {
        const std::vector<std::string_view> parts = chord_key_parts(view.list_key_text);
        for (size_t k = 0; k < parts.size(); ++k) {
          if (k > 0) pen.plus();
          pen.keycap(parts[k]);
        }
        break;
      }
      case HintGlyph::DPad: pen.dpad(g.dpad); break;
      case HintGlyph::FaceDo: pen.face(true, ps); break;
      case HintGlyph::FaceClose: pen.face(false, ps); break;
    }
    pen.x += 7 * s;
    const float w = measure_text(g.label, 14 * s, 500);
    draw_text(canvas, g.label, pen.x, y * s, w, 24 * s, 14 * s, 500, palette.text_secondary, kAlignLeft);
    pen.x += w;
  }
  // Back from pixels to units: a pen at 690 with scale 1.5 and x 60 gives 460 - 60 = 400. A scale
  // of zero or less returns 0 instead of dividing by it.
  return s > 0.0f ? pen.x / s - x : 0.0f;
}

std::string_view empty_tab_text(uint8_t language, const Pack& pack) {
  const TextSet& t = texts(language);
  // Tested first, because a pack that lists achievements can still leave a tab empty, such as
  // Unlocked before the first unlock. Only with no ids at all does the folder decide between the
  // other two texts.
  if (!pack.ids.empty()) return t.empty_list;
  return pack.folder ? t.empty_pack : t.no_names;
}

}  // namespace ach
