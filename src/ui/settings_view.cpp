/*
 * Turns the current settings into labelled rows and draws them in two layers: the rows with their
 * note, then the highlight of the selected row blended on top. Both layers work out the row layout
 * for themselves from the box, the row count, the selection and the scale, so they must be given
 * the same values or the highlight misses its row. The highlight's picture is kept per thread and
 * drawn again when the palette, width or scale differs from the last one. Its position is a
 * fraction of rows, which lets it slide while the rows stay as they are.
 */
#include "ui/settings_view.h"

#include <algorithm>
#include <cmath>

#include "gfx/frame.h"
#include "input/chord.h"
#include "lang/lang.h"
#include "settings/settings.h"
#include "skin/theme.h"
#include "text/text.h"

namespace ach {
namespace {

constexpr float kRowGap = 3.0f;

bool same_colour(const Rgba& a, const Rgba& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
// Decides whether the kept highlight can be used again. Values are compared exactly, so the
// smallest change costs one redraw. A palette field that highlight_layer starts to use must be
// compared here too, or an outdated highlight would stay on screen.
bool same_palette(const ThemePalette& a, const ThemePalette& b) {
  return same_colour(a.track, b.track) && same_colour(a.hairline, b.hairline) && same_colour(a.text, b.text) &&
         same_colour(a.text_secondary, b.text_secondary) && same_colour(a.text_dim, b.text_dim) &&
         same_colour(a.accent, b.accent) && same_colour(a.ink, b.ink) && same_colour(a.accent_wash, b.accent_wash) &&
         a.radius == b.radius && a.theme == b.theme;
}

Rgba with_alpha(Rgba c, float a) { return Rgba{c.r, c.g, c.b, a}; }
Rgba mix(Rgba a, Rgba b, float t) {
  return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

std::string percent_text(long v) { return std::to_string(v) + "%"; }

std::string_view place_text(const TextSet& t, ToastPlace p) {
  switch (p) {
    case ToastPlace::top_left: return t.place_top_left;
    case ToastPlace::top: return t.place_top;
    case ToastPlace::top_right: return t.place_top_right;
    case ToastPlace::bottom_left: return t.place_bottom_left;
    case ToastPlace::bottom: return t.place_bottom;
    case ToastPlace::bottom_right: return t.place_bottom_right;
    // The automatic place shares the default branch, so a value outside the enum also gets a text.
    case ToastPlace::automatic:
    default: return t.place_auto;
  }
}

std::string_view theme_text(const TextSet& t, ThemeId theme) {
  switch (theme) {
    case ThemeId::xbox: return "Xbox";
    case ThemeId::playstation: return "PlayStation";
    case ThemeId::own:
    default: return t.theme_own_name;
  }
}

// A chevron pointing left (dir −1) or right (+1) around (cx, cy), in pixels.
void draw_chevron(Canvas& c, float cx, float cy, float dir, float s, Rgba colour) {
  const float half_w = 1.25f * s, half_h = 5.0f * s, width = 2.2f * s;
  // Both strokes meet at the tip, which dir moves to one side of cx and the open ends to the
  // other.
  const float tip = cx + dir * half_w, back = cx - dir * half_w;
  draw_line(c, back, cy - half_h, tip, cy, width, colour);
  draw_line(c, tip, cy, back, cy + half_h, width, colour);
}

// A chevron pointing up (dir −1) or down (+1) around (cx, cy), in pixels.
void draw_chevron_vertical(Canvas& c, float cx, float cy, float dir, float s, Rgba colour) {
  const float half_w = 6.0f * s, half_h = 2.5f * s, width = 2.0f * s;
  const float tip = cy + dir * half_h, back = cy - dir * half_h;
  draw_line(c, cx - half_w, back, cx, tip, width, colour);
  draw_line(c, cx, tip, cx + half_w, back, width, colour);
}

void draw_switch(Canvas& c, const ThemePalette& pal, float right, float y, float h, bool on, float s) {
  const float sx = right - 44 * s, sy = y + (h - 22 * s) * 0.5f;
  fill_round_rect(c, sx, sy, 44 * s, 22 * s, 11 * s, on ? pal.accent : pal.track);
  // The knob's centre is 11 units from the left end when off and 33 when on, which is 11 from the
  // right end; a radius of 8 leaves a rim of 3 units.
  fill_circle(c, sx + (on ? 33 : 11) * s, sy + 11 * s, 8 * s, on ? pal.ink : pal.text_secondary);
}

void draw_button(Canvas& c, const ThemePalette& pal, float right, float y, float h, std::string_view text,
                 bool selected, float s) {
  // Measured with the size and weight used for drawing below, plus 14 units on each side. The
  // right edge is fixed, so a longer text grows the button to the left.
  const float w = measure_text(text, 15 * s, 700) + 28 * s;
  const float bx = right - w, by = y + 8 * s, bh = h - 16 * s;
  if (selected) {
    fill_round_rect(c, bx, by, w, bh, pal.radius * s, pal.accent);
  } else {
    stroke_round_rect(c, bx, by, w, bh, pal.radius * s, 1.2f * s, pal.hairline);
  }
  draw_text(c, text, bx, by, w, bh, 15 * s, 700, selected ? pal.ink : pal.text_secondary, kAlignCentre);
}

struct Metrics {
  // These three are in canvas pixels, already scaled.
  float h, pitch, limit;  // row height, pitch, and the line a row's bottom must stay above
  size_t rows;            // how many rows fit
  size_t first;           // the first row drawn
};

// When not every row fits, the rows drawn are the first ones that fit, moved on just far enough
// that the selected row is among them: a row below the box can still be reached and seen.
Metrics metrics(const ThemePalette& pal, float y, float h, size_t count, size_t selection, float s) {
  // In the own look at scale 1 a row is 44 high with a pitch of 47. A box 400 high puts the limit
  // at 360, so 7 rows fit; with row 9 selected, first becomes 9 + 1 - 7 = 3 and rows 3 to 9 are
  // drawn.
  Metrics m;
  m.h = settings_detail::row_height(pal) * s;
  m.pitch = m.h + kRowGap * s;
  // The lowest 40 units of the box stay free of rows, which leaves room for the chevron centred 16
  // units below the last one.
  m.limit = y + h - 40 * s;
  m.rows = 0;
  while (m.rows < count && y + static_cast<float>(m.rows) * m.pitch + m.h <= m.limit) ++m.rows;
  // A selection past the end counts as the last row. Without this, first + rows could pass the
  // count and draw_settings_rows would read beyond its rows.
  const size_t sel = std::min(selection, count > 0 ? count - 1 : 0);
  m.first = m.rows > 0 && sel >= m.rows ? sel + 1 - m.rows : 0;
  return m;
}

// The highlight of one palette, width and scale: drawn once, kept for this thread.
struct HighlightCache {
  // False until a layer has been drawn, so the default palette and zero sizes are never taken for
  // a match.
  bool valid = false;
  ThemePalette palette{};
  float width = 0, scale = 0;
  Canvas layer;
  uint64_t draws = 0;
};
// Each thread has its own copy, so no lock is needed.
thread_local HighlightCache tl_highlight;

}  // namespace

// Also sets the draw count back to zero. The function stands outside the unnamed namespace because
// the header declares it for other files.
void release_settings_highlight() { tl_highlight = HighlightCache{}; }

namespace {

// The reference points into this thread's cache: the next call with another palette, width or
// scale replaces its content, as does a release.
const Canvas& highlight_layer(const ThemePalette& pal, float w, float s) {
  HighlightCache& hc = tl_highlight;
  if (hc.valid && hc.width == w && hc.scale == s && same_palette(hc.palette, pal)) return hc.layer;
  const float h = settings_detail::row_height(pal) * s;
  // Rounded up so that a fraction of a pixel is not lost: a width of 700.4 gets 701 columns. The
  // clamp keeps the size at one pixel or more and inside the range the cast can hold.
  const auto lw = static_cast<uint32_t>(std::clamp(std::ceil(w), 1.0f, 16384.0f));
  const auto lh = static_cast<uint32_t>(std::clamp(std::ceil(h), 1.0f, 16384.0f));
  // The layer is drawn at its own origin, so the highlight's position is no part of the cache key
  // and sliding it redraws nothing.
  Canvas layer(lw, lh);
  const bool xbox = pal.theme == ThemeId::xbox;
  const float r = pal.radius * s;
  fill_round_rect(layer, 0, 0, w, h, r,
                  Paint::linear(0, 0, w, 0, pal.accent_wash, with_alpha(pal.accent_wash, 0.025f)));
  stroke_round_rect(
      layer, 0, 0, w, h, r, (xbox ? 2.0f : 1.4f) * s,
      Paint::linear(0, 0, 0, h, with_alpha(pal.accent, 0.88f), with_alpha(pal.accent, xbox ? 0.85f : 0.32f)));
  if (!xbox) fill_round_rect(layer, 1 * s, 10 * s, 3 * s, 20 * s, 1.5f * s, pal.accent);
  // The cache is filled after the drawing is done, so an exception on the way leaves the previous
  // entry whole.
  hc.valid = true;
  hc.palette = pal;
  hc.width = w;
  hc.scale = s;
  hc.layer = std::move(layer);
  ++hc.draws;
  return hc.layer;
}

// The clamp to about a thousand million either way makes the value fit an int before the cast.
int whole_pixel(float v) { return static_cast<int>(std::clamp<int64_t>(round_saturating(v), -(1 << 30), 1 << 30)); }

}  // namespace

namespace settings_detail {

float row_height(const ThemePalette& palette) { return palette.theme == ThemeId::own ? 44.0f : 36.0f; }

float note_size(std::string_view note, float box_w, float scale) {
  const float at14 = measure_text(note, 14 * scale, 600);
  float size = 14.0f;
  // The first guess assumes that width grows in step with size: a note 500 wide at size 14 in a
  // box of 400 gets 11.2. One 700 wide would get 8 and is held at 10. An empty note or a box
  // without width skips the guess.
  if (at14 > 0 && box_w > 0) size = std::min(14.0f, std::max(10.0f, 14.0f * box_w / at14));
  // The loop below lowers this but never past 10 × scale, where its condition turns false, so it
  // ends even for a note that cannot fit.
  float px = size * scale;
  // Widths do not scale exactly with the size (hinting): step down until it fits or the floor is
  // reached; what is still too wide is cut with an ellipsis when drawn.
  while (px > 10 * scale && measure_text(note, px, 600) > box_w) px = std::max(10 * scale, px - 0.25f * scale);
  return px;
}

uint64_t highlight_layer_draws() { return tl_highlight.draws; }

}  // namespace settings_detail

std::vector<SettingsViewRow> settings_rows(const Settings& st, uint8_t language, Hint hint) {
  const TextSet& t = texts(language);
  // This is the language stored in the settings, which may differ from `language`, the one the
  // labels are written in. A tag that gives kNoLanguage shows as automatic.
  const uint8_t configured = language_from_tag(st.language);
  const std::string_view lang_value =
      configured == kNoLanguage ? t.language_auto : language_display_name(configured);
  const PadNameSet pad_names = hint == Hint::PlayStation ? PadNameSet::PlayStation : PadNameSet::Xbox;
  // The empty switch_on marks a row that is no switch; draw_settings_rows tells the two kinds
  // apart by it.
  auto row = [](std::string_view label, std::string value, bool action = false) {
    return SettingsViewRow{std::string(label), std::move(value), action, std::nullopt};
  };
  // The text set is a parameter because this lambda captures nothing.
  auto switch_row = [](std::string_view label, const TextSet& t, bool on) {
    return SettingsViewRow{std::string(label), std::string(on ? t.value_on : t.value_off), false, on};
  };
  std::vector<SettingsViewRow> rows;
  rows.reserve(kSettingsRowCount);
  // The order of these calls is the order on screen, and other code refers to rows by position.
  rows.push_back(row(t.row_theme, std::string(theme_text(t, st.theme))));
  rows.push_back(row(t.row_language, std::string(lang_value)));
  rows.push_back(row(t.row_place, std::string(place_text(t, st.place))));
  rows.push_back(row(t.row_time, fill_placeholders(t.seconds_value, format_setting_float(st.toast_seconds))));
  // Rounded, not cut: a product of 114.99999 reads 115%.
  rows.push_back(row(t.row_size, percent_text(std::lround(st.scale * 100.0f))));
  rows.push_back(switch_row(t.row_sound, t, st.sound));
  rows.push_back(row(t.row_volume, percent_text(st.volume)));
  rows.push_back(switch_row(t.row_hidden, t, st.hidden));
  // This must remain the ninth push, index 8: kSettingsKeyRow picks the row drawn as keycaps by
  // that number.
  rows.push_back(row(t.row_key, format_key_chord(st.key)));
  rows.push_back(row(t.row_pad, format_pad_chord(st.pad, pad_names)));
  rows.push_back(switch_row(t.row_screenshots, t, st.screenshots));
  rows.push_back(row(t.row_test, std::string(t.action_show), true));
  rows.push_back(row(t.row_reset, std::string(t.action_reset), true));
  rows.push_back(row(t.row_restore, std::string(t.action_restore), true));
  return rows;
}

float settings_highlight_position(uint32_t selection, uint32_t previous, size_t row_count, float since_change) {
  const float last = row_count > 0 ? static_cast<float>(row_count - 1) : 0.0f;
  // Both ends are clamped, so a selection beyond the last row neither starts nor ends the slide
  // outside the list.
  const float cur = std::min(static_cast<float>(selection), last);
  const float prev = std::min(static_cast<float>(previous), last);
  // A NaN fails both comparisons and takes the full slide time; a negative time counts as 0, the
  // start of the slide.
  const float t = since_change >= 0.0f ? since_change : (since_change < 0.0f ? 0.0f : kSettingsSlideSeconds);
  // From row 2 to row 4, an eased value of 0.5 puts the highlight at 3, halfway.
  return prev + (cur - prev) * enter_ease(t / kSettingsSlideSeconds);
}

// The pieces are views into `chord`, so its text must outlive the result.
std::vector<std::string_view> chord_key_parts(std::string_view chord) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The test is <= so that the empty piece after a final "+" is still seen. "Num+" first gives
  // "Num", then start is 4, equal to the size, and that last round turns the piece into "Num+".
  while (start <= chord.size()) {
    size_t plus = chord.find('+', start);
    if (plus == std::string_view::npos) plus = chord.size();
    if (plus > start) {
      parts.push_back(chord.substr(start, plus - start));
    } else if (!parts.empty() && parts.back() == "Num") {
      // "Num+" as the key list shows it: the "+" after "Num" names the key, it does not join two.
      parts.back() = chord.substr(start - 4, 4);
    }
    start = plus + 1;
  }
  return parts;
}

float draw_chord_keys(Canvas& c, const ThemePalette& pal, float right, float top, std::string_view chord,
                      float s) {
  const std::vector<std::string_view> parts = chord_key_parts(chord);
  if (parts.empty()) return 0.0f;
  // The letters never go below 9 pixels, while the cap's height follows the scale alone.
  const float size = std::max(13 * s, 9.0f);
  const float cap_h = 24 * s, plus_w = 13 * s;
  float total = 0;
  // The widths are added up first because the caps must end at `right`. The drawing loop repeats
  // the same sum: texts of 30 and 10 at scale 1 give 44 + 13 + 24 = 81. A change to padding or
  // size has to be made in both.
  for (size_t i = 0; i < parts.size(); ++i) total += measure_text(parts[i], size, 700) + 14 * s + (i ? plus_w : 0);
  const Rgba cap_top = mix(pal.track, pal.text, 0.12f);
  const float r = pal.radius * s;
  float x = right - total;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) {
      draw_text(c, "+", x, top, plus_w, cap_h, 12 * s, 400, pal.text_dim, kAlignCentre);
      x += plus_w;
    }
    const float w = measure_text(parts[i], size, 700) + 14 * s;
    // A dark copy 2 units lower, drawn first so that the cap covers all but its lower edge, which
    // reads as a shadow.
    fill_round_rect(c, x, top + 2 * s, w, cap_h, r, rgb8(6, 7, 17, 0.6f));
    fill_round_rect(c, x, top, w, cap_h, r, Paint::linear(x, top, x, top + cap_h, cap_top, pal.track));
    stroke_round_rect(c, x, top, w, cap_h, r, 1 * s, pal.hairline);
    draw_text(c, parts[i], x, top, w, cap_h, size, 700, pal.text, kAlignCentre);
    x += w;
  }
  return total;
}

void draw_settings_rows(Canvas& c, const ThemePalette& pal, float x0, float y0, float W, float H,
                        const SettingsView& view, float s) {
  const Metrics m = metrics(pal, y0, H, view.rows.size(), view.sel, s);
  const float R = x0 + W - 18 * s;
  const float value_x = x0 + 0.52f * W;
  const Rgba separator = with_alpha(pal.hairline, 0.05f);
  for (size_t slot = 0; slot < m.rows; ++slot) {
    // The slot decides where a row stands and i which row it is; they differ once the list has
    // moved on.
    const size_t i = m.first + slot;
    const SettingsViewRow& row = view.rows[i];
    const bool selected = i == view.sel;
    const float y = y0 + static_cast<float>(slot) * m.pitch, h = m.h;
    draw_line(c, x0 + 18 * s, y + h + 2 * s, x0 + W - 18 * s, y + h + 2 * s, 0.5f * s, separator);
    draw_text(c, row.label, x0 + 18 * s, y, 0.52f * W, h, 16.5f * s, selected ? 700 : 500,
              selected ? pal.text : pal.text_secondary, kAlignLeft);
    // The order of the tests matters: buttons and switches are known by their fields, the keycap
    // row by its position, and what is left is plain text.
    if (row.action) {
      draw_button(c, pal, R, y, h, row.value, selected, s);
    } else if (row.switch_on) {
      // The text box ends 58 units before R; the switch takes 44 of them, which leaves a gap of
      // 14.
      draw_text(c, row.value, value_x, y, W - 0.52f * W - 18 * s - 58 * s, h, 15 * s, 500, pal.text_secondary,
                kAlignRight);
      draw_switch(c, pal, R, y, h, *row.switch_on, s);
    } else if (i == kSettingsKeyRow) {
      draw_chord_keys(c, pal, R, y + (h - 24 * s) * 0.5f, row.value, s);
    } else {
      // A selected value moves 26 units left to make room for the right chevron. The left chevron
      // follows the width draw_text returns, so it stays 12 units from the text however long that
      // is.
      const float end = selected ? R - 26 * s : R;
      const float drawn = draw_text(c, row.value, value_x, y, end - value_x, h, 16 * s, 600, pal.text, kAlignRight);
      if (selected) {
        const float cy = y + h * 0.5f;
        draw_chevron(c, end - drawn - 12 * s, cy, -1.0f, s, pal.accent);
        draw_chevron(c, R - 12 * s, cy, 1.0f, s, pal.accent);
      }
    }
  }
  // An empty note counts as none, so the chevron may use the space below the rows.
  const bool note = view.note && !view.note->empty();
  if (m.rows > 0 && !note) {
    // Where not every row fits, a chevron says on which side the rows out of sight lie: below the
    // last row drawn, pointing down while rows follow it, up while only rows before the first are
    // hidden.
    const bool below = m.first + m.rows < view.rows.size();
    if (below || m.first > 0) {
      const float cy = y0 + static_cast<float>(m.rows - 1) * m.pitch + m.h + 16 * s;
      draw_chevron_vertical(c, x0 + 0.5f * W, cy, below ? 1.0f : -1.0f, s, pal.text_dim);
    }
  }
  if (note) {
    fill_round_rect(c, x0, y0 + H - 58 * s, W, 48 * s, pal.radius * s, pal.accent_wash);
    // The same width goes to note_size and to draw_text, so the size chosen is the one that fits
    // the box drawn into.
    const float box_w = W - 24 * s;
    draw_text(c, *view.note, x0 + 12 * s, y0 + H - 56 * s, box_w, 44 * s,
              settings_detail::note_size(*view.note, box_w, s), 600, pal.accent, kAlignCentre);
  }
}

void blend_settings_highlight(Canvas& c, const ThemePalette& pal, float x0, float y0, float W, float H,
                              size_t row_count, float position, float s, uint32_t selection) {
  const Metrics m = metrics(pal, y0, H, row_count, selection, s);
  // Written as a negation so that a NaN width also returns here.
  if (m.rows == 0 || !(W > 0)) return;
  // Never past the last row that is drawn: a short window keeps the highlight on the rows it shows.
  const float p = std::clamp(position - static_cast<float>(m.first), 0.0f, static_cast<float>(m.rows - 1));
  const Canvas& layer = highlight_layer(pal, W, s);
  // With first at 3, a position of 9 is slot 6 on screen. The result is rounded to whole pixels,
  // as blend_layer is given integers.
  blend_layer(c, layer, whole_pixel(x0), whole_pixel(y0 + p * m.pitch));
}

void draw_settings(Canvas& c, const ThemePalette& pal, float x, float y, float w, float h, const SettingsView& view,
                   float position, float scale) {
  // The rows go first, as the highlight is blended over what is already on the canvas; both calls
  // get the same selection, so their layouts agree.
  draw_settings_rows(c, pal, x, y, w, h, view, scale);
  blend_settings_highlight(c, pal, x, y, w, h, view.rows.size(), position, scale, view.sel);
}

}  // namespace ach
