#include "ui/settings_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gfx/frame.h"
#include "input/chord.h"
#include "lang/lang.h"
#include "settings/settings.h"
#include "skin/theme.h"
#include "text/text.h"

namespace ach {
namespace {

class SettingsViewTest : public ::testing::Test {
 protected:
  void SetUp() override { set_glyph_source(&fixed_glyph_source()); }
  void TearDown() override { set_glyph_source(nullptr); }

  static SettingsView view_of(const Settings& st, uint8_t language, uint32_t sel = 0) {
    SettingsView v;
    v.rows = settings_rows(st, language, Hint::Keys);
    v.sel = sel;
    return v;
  }
  static bool near(const Pixel& p, Rgba c, float tol = 0.02f) {
    const Pixel q = premultiply(c);
    return std::fabs(p.r - q.r) < tol && std::fabs(p.g - q.g) < tol && std::fabs(p.b - q.b) < tol &&
           std::fabs(p.a - q.a) < tol;
  }
};

TEST_F(SettingsViewTest, RowTextsFollowSettingsLanguageAndHint) {
  Settings st;
  auto rows = settings_rows(st, 0, Hint::Keys);
  ASSERT_EQ(rows.size(), 14u);
  const char* want[14] = {"Rodo Dida Vavi", "As Windows", "Theme's own", "5.5 s", "100%", "On", "80%",
                          "Off", "F11", "LB+RB+Down", "On", "Show", "Reset", "Bring back"};
  for (size_t i = 0; i < 14; ++i) {
    EXPECT_EQ(rows[i].value, want[i]) << i;
    EXPECT_EQ(rows[i].action, i >= 11) << i;
  }
  EXPECT_EQ(rows[0].label, "Theme");
  EXPECT_EQ(rows[7].label, "Show hidden achievements");

  struct Case {
    const char* what;
    Settings st;
    uint8_t language;
    Hint hint;
    size_t row;
    std::string value;
  };
  Settings german;
  german.language = "de";
  Settings small;
  small.scale = 0.6f;
  Settings whole;
  whole.toast_seconds = 5.0f;
  Settings chord;
  chord.key = *parse_key_chord("shift+ctrl+a");
  Settings xbox;
  xbox.theme = ThemeId::playstation;
  Settings unknown;
  unknown.language = "klingon";
  const Case cases[] = {
      {"German is named in its own words", german, 3, Hint::Keys, 1, "Deutsch"},
      {"size at 0.6", small, 0, Hint::Keys, 4, "60%"},
      {"whole seconds", whole, 0, Hint::Keys, 3, "5 s"},
      {"Chinese seconds", Settings{}, 10, Hint::Keys, 3, "5.5 \xE7\xA7\x92"},
      {"chord in normalised order", chord, 0, Hint::Keys, 8, "Ctrl+Shift+A"},
      {"PlayStation pad names", Settings{}, 0, Hint::PlayStation, 9, "L1+R1+Down"},
      {"Xbox pad names", Settings{}, 0, Hint::Xbox, 9, "LB+RB+Down"},
      {"theme name", xbox, 0, Hint::Keys, 0, "PlayStation"},
      {"a value that names no language reads as Windows'", unknown, 0, Hint::Keys, 1, "As Windows"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(settings_rows(c.st, c.language, c.hint)[c.row].value, c.value) << c.what;
  }
  EXPECT_EQ(settings_rows(german, 3, Hint::Keys)[0].label, std::string(texts(3).row_theme));
}

// The switches show the settings' state, in every language and whatever the value's text is.
TEST_F(SettingsViewTest, SwitchesShowTheSettingsStateInEveryLanguage) {
  const ThemePalette pal = theme_palette(ThemeId::own);
  constexpr size_t kSound = static_cast<size_t>(SettingsRow::Sound);
  constexpr size_t kHidden = static_cast<size_t>(SettingsRow::Hidden);
  // Own rows are 44 high at a pitch of 47; the switch spans 538..582, its knob at 11 or 33.
  auto shows_on = [&](const Canvas& canvas, size_t row) {
    const int y = static_cast<int>(row) * 47 + 22;
    const Pixel left = canvas.at(549, y), right = canvas.at(571, y);
    if (near(left, pal.accent) && near(right, pal.ink)) return 1;
    if (near(left, pal.text_secondary) && near(right, pal.track)) return 0;
    return -1;  // neither: no switch drawn there
  };
  for (uint8_t language = 0; language < kLanguageCount; ++language) {
    for (bool on : {false, true}) {
      SCOPED_TRACE(::testing::Message() << language_code(language) << (on ? " on" : " off"));
      Settings st;
      st.sound = on;
      st.hidden = !on;
      SettingsView v = view_of(st, language);
      EXPECT_EQ(v.rows[kSound].value, on ? texts(language).value_on : texts(language).value_off);
      Canvas canvas(600, 700);
      draw_settings_rows(canvas, pal, 0, 0, 600, 700, v, 1.0f);
      EXPECT_EQ(shows_on(canvas, kSound), on ? 1 : 0);
      EXPECT_EQ(shows_on(canvas, kHidden), on ? 0 : 1);
    }
  }
  // The state is the row's, not its text's: a value that reads "Off" in some language shows on.
  SettingsView v = view_of(Settings{}, 0);
  v.rows[kSound].value = std::string(texts(3).value_off);
  Canvas canvas(600, 700);
  draw_settings_rows(canvas, pal, 0, 0, 600, 700, v, 1.0f);
  EXPECT_EQ(shows_on(canvas, kSound), 1);
}

// What the value column shows follows the row's kind and whether it is selected: a plain value
// moves in from the edge between two chevrons, a command's button fills.
TEST_F(SettingsViewTest, ValueColumnFollowsTheRowKindAndSelection) {
  const ThemePalette pal = theme_palette(ThemeId::own);
  // Own rows: 44 high at a pitch of 47; the value column ends at R = 600 - 18.
  constexpr int kR = 582;
  auto cy = [](int row) { return row * 47 + 22; };
  auto count = [](const Canvas& c, int x0, int x1, int y0, int y1, Rgba colour) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += near(c.at(x, y), colour, 0.15f);
    return n;
  };
  // The rightmost column with the row's value text at full ink on its centre line.
  auto text_end = [&](const Canvas& c, int row) {
    int end = -1;
    for (int x = 300; x < 600; ++x)
      if (near(c.at(x, cy(row)), pal.text, 0.02f)) end = x;
    return end;
  };
  auto text_start = [&](const Canvas& c, int row) {
    for (int x = 300; x < 600; ++x)
      if (near(c.at(x, cy(row)), pal.text, 0.02f)) return x;
    return -1;
  };

  Canvas c(600, 700);
  draw_settings_rows(c, pal, 0, 0, 600, 700, view_of(Settings{}, 0, 2), 1.0f);
  // Row 2 selected: the value ends 26 before R, a ">" stands at R - 12 and a "<" left of the text.
  const int end2 = text_end(c, 2), start2 = text_start(c, 2);
  ASSERT_GT(end2, 0);
  EXPECT_LE(end2, kR - 26);
  EXPECT_GT(end2, kR - 34);
  EXPECT_GT(count(c, kR - 15, kR - 9, cy(2) - 6, cy(2) + 6, pal.accent), 0) << "the right chevron";
  EXPECT_GT(count(c, start2 - 16, start2 - 6, cy(2) - 6, cy(2) + 6, pal.accent), 0) << "the left chevron";
  // Row 3 is not selected: its value reaches R, with no chevrons.
  EXPECT_GE(text_end(c, 3), kR - 6);
  EXPECT_EQ(count(c, 300, 600, cy(3) - 12, cy(3) + 12, pal.accent), 0);

  // Command rows: the selected button is filled with the accent and its text in ink; the others
  // are an outline around nothing.
  Canvas b(600, 700);
  draw_settings_rows(b, pal, 0, 0, 600, 700, view_of(Settings{}, 0, 11), 1.0f);
  EXPECT_TRUE(near(b.at(kR - 4, cy(11)), pal.accent));
  EXPECT_GT(count(b, 480, kR, cy(11) - 5, cy(11) + 5, pal.ink), 0) << "the button's text";
  EXPECT_GT(b.at(kR - 1, cy(12)).a, 0.0f) << "the outline";
  EXPECT_EQ(b.at(kR - 4, cy(12)).a, 0.0f) << "an unselected button is not filled";
  EXPECT_GT(count(b, 480, kR, cy(12) - 5, cy(12) + 5, pal.text_secondary), 0) << "its text";
  // And the plain value row next to it has lost its chevrons.
  EXPECT_EQ(count(b, 300, 600, cy(2) - 12, cy(2) + 12, pal.accent), 0);
}

// The highlight layer is the same box in every look, but only the xbox look goes without the
// marker bar at its left end.
TEST_F(SettingsViewTest, HighlightLayerHasTheMarkerBarExceptInXbox) {
  for (ThemeId theme : {ThemeId::own, ThemeId::xbox, ThemeId::playstation}) {
    const ThemePalette pal = theme_palette(theme);
    Canvas c(400, 100);
    blend_settings_highlight(c, pal, 0, 0, 400, 100, 13, 0.0f, 1.0f);
    const std::vector<uint32_t> frame = compose_frame(c);
    // The marker bar covers x 1..4, y 10..30; (2, 20) is inside it, (2, 5) above it.
    const uint32_t marker = frame[20 * 400 + 2], above = frame[5 * 400 + 2];
    const bool has_marker = theme != ThemeId::xbox;
    EXPECT_EQ(marker == pixel_unit(premultiply(pal.accent)), has_marker) << theme_setting_text(theme);
    EXPECT_EQ(marker != above, has_marker) << theme_setting_text(theme);
  }
}

TEST_F(SettingsViewTest, HighlightMovesAsPatchesOverKeptRows) {
  const ThemePalette pal = theme_palette(ThemeId::xbox);
  Canvas rows(700, 600);
  const SettingsView v = view_of(Settings{}, 0, 4);
  draw_settings_rows(rows, pal, 10, 20, 600, 560, v, 1.0f);
  const uint64_t draws = settings_detail::highlight_layer_draws();

  for (float position : {4.0f, 2.5f, 0.0f, 12.0f}) {
    Canvas frame = rows;  // shares the kept picture
    blend_settings_highlight(frame, pal, 10, 20, 600, 560, v.rows.size(), position, 1.0f);
    EXPECT_TRUE(frame.pixels.same_as(rows.pixels)) << "the rows were drawn again at " << position;
    ASSERT_FALSE(frame.patches.empty());
    // xbox rows: 36 high at a pitch of 39; the layer covers exactly one row box.
    const size_t top = static_cast<size_t>(std::lround(20 + position * 39));
    size_t x0 = 700, x1 = 0, y0 = 600, y1 = 0;
    for (const Patch& p : frame.patches) {
      x0 = std::min(x0, p.index % 700), x1 = std::max(x1, p.index % 700);
      y0 = std::min(y0, p.index / 700), y1 = std::max(y1, p.index / 700);
    }
    EXPECT_EQ(x0, 10u) << position;
    EXPECT_EQ(x1, 609u) << position;
    EXPECT_EQ(y0, top) << position;
    EXPECT_EQ(y1, top + 35) << position;
  }
  EXPECT_LE(settings_detail::highlight_layer_draws(), draws + 1) << "the layer is kept, not redrawn per frame";

  // Another width or palette draws a layer of its own.
  Canvas frame = rows;
  blend_settings_highlight(frame, theme_palette(ThemeId::playstation), 10, 20, 600, 560, 13, 1.0f, 1.0f);
  EXPECT_EQ(settings_detail::highlight_layer_draws(), draws + 2);

  // What shows is the rows with the layer over them: draw_settings gives the same picture.
  Canvas whole(700, 600);
  draw_settings(whole, pal, 10, 20, 600, 560, v, 4.0f, 1.0f);
  Canvas kept = rows;
  blend_settings_highlight(kept, pal, 10, 20, 600, 560, v.rows.size(), 4.0f, 1.0f);
  EXPECT_EQ(compose_frame(whole), compose_frame(kept));
}

TEST_F(SettingsViewTest, HighlightEasesFromThePreviousRowClampedToTheLast) {
  struct Case {
    uint32_t sel, previous;
    size_t rows;
    float t, want;
  };
  const Case cases[] = {
      {3, 3, 13, 0.0f, 3.0f},      // no move
      {3, 1, 13, 0.0f, 1.0f},      // starts at the previous row
      {3, 1, 13, 0.22f, 3.0f},     // and has arrived after 0.22 s
      {3, 1, 13, 1.0f, 3.0f},
      {3, 1, 13, 0.11f, 1.0f + 2.0f * 0.875f},
      {0, 12, 13, 0.0f, 12.0f},    // wrapping up from the last row slides the whole way
      {2, 40, 13, 0.0f, 12.0f},    // a previous row past the end starts from the last row
      {2, 40, 13, -1.0f, 12.0f},   // a clock step backwards does not overshoot
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(settings_highlight_position(c.sel, c.previous, c.rows, c.t), c.want, 1e-4f)
        << c.sel << " from " << c.previous << " at " << c.t;
  }
}

TEST_F(SettingsViewTest, ChordSplitsIntoKeycapsEndingAtTheRightEdge) {
  struct Split {
    const char* chord;
    std::vector<std::string_view> parts;
  };
  const Split splits[] = {{"F11", {"F11"}},
                          {"Ctrl+Shift+A", {"Ctrl", "Shift", "A"}},
                          {"Ctrl+NumPlus", {"Ctrl", "NumPlus"}},
                          {"Ctrl+Num+", {"Ctrl", "Num+"}},
                          {"Num++A", {"Num+", "A"}},
                          {"A++B+", {"A", "B"}},
                          {"", {}}};
  for (const Split& s : splits) EXPECT_EQ(chord_key_parts(s.chord), s.parts) << s.chord;

  const ThemePalette pal = theme_palette(ThemeId::own);
  struct Width {
    const char* chord;
    float scale;
    float want;
  };
  // Fixed glyphs at 13 px, weight 700: 7 px per character. Caps: text + 14; "+" boxes 13 wide.
  // At scale 0.5 the cap text stays at 9 px (5 px per character).
  const Width widths[] = {{"F11", 1.0f, 21 + 14},
                          {"Ctrl+Shift+A", 1.0f, (28 + 14) + 13 + (35 + 14) + 13 + (7 + 14)},
                          {"Ctrl+A", 0.5f, (20 + 7) + 6.5f + (5 + 7)},
                          {"", 1.0f, 0}};
  for (const Width& w : widths) {
    Canvas c(400, 60);
    const float used = draw_chord_keys(c, pal, 380, 10, w.chord, w.scale);
    EXPECT_NEAR(used, w.want, 1e-3f) << w.chord;
    if (w.want == 0) continue;
    // The caps end at the right edge (the shadow too): nothing right of it, ink just left of it.
    int leftmost = 400, rightmost = -1;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 400; ++x)
        if (c.at(x, y).a > 0.5f) leftmost = std::min(leftmost, x), rightmost = std::max(rightmost, x);
    EXPECT_EQ(rightmost, 379) << w.chord;
    EXPECT_EQ(leftmost, static_cast<int>(std::floor(380 - w.want))) << w.chord;
  }
}

TEST_F(SettingsViewTest, NoteShrinksToItsBoxThenIsCut) {
  // Fixed glyphs at 14 px, weight 600: 8 px per character.
  const float box = 400;
  EXPECT_FLOAT_EQ(settings_detail::note_size("Progress cleared.", box, 1.0f), 14.0f);
  const std::string sixty(60, 'x');  // 480 px at 14: fits at 400 / 480 of it
  const float fitted = settings_detail::note_size(sixty, box, 1.0f);
  EXPECT_LT(fitted, 14.0f);
  EXPECT_GE(fitted, 10.0f);
  EXPECT_LE(measure_text(sixty, fitted, 600), box);
  const std::string long_note(200, 'x');
  EXPECT_FLOAT_EQ(settings_detail::note_size(long_note, box, 1.0f), 10.0f);
  EXPECT_FLOAT_EQ(settings_detail::note_size(long_note, box, 2.0f), 20.0f);

  // Drawn: the too-long note is cut to its box, never past the note's own panel.
  const ThemePalette pal = theme_palette(ThemeId::playstation);
  SettingsView v = view_of(Settings{}, 0, 0);
  v.note = long_note;
  Canvas c(500, 600);
  draw_settings_rows(c, pal, 40, 0, box + 24, 600, v, 1.0f);
  const Pixel panel = c.at(463, 566);
  EXPECT_TRUE(near(panel, pal.accent_wash)) << "the note's panel";
  for (uint32_t y = 552; y < 580; ++y) {
    for (uint32_t x : {0u, 39u, 465u, 499u}) EXPECT_EQ(c.at(x, y).a, 0.0f) << x << "," << y;
    for (uint32_t x = 452; x < 464; ++x) EXPECT_EQ(c.at(x, y), panel) << "text past its box at " << x << "," << y;
  }
  int ink = 0;
  for (uint32_t x = 52; x < 452; ++x) ink += near(c.at(x, 566), pal.accent, 0.05f);
  EXPECT_GT(ink, 250) << "the note shows";
}

TEST_F(SettingsViewTest, ShortAreaShowsOnlyTheRowsThatFit) {
  const ThemePalette pal = theme_palette(ThemeId::playstation);
  const SettingsView v = view_of(Settings{}, 0, 12);
  // 200 high: rows must end above 160, so 4 rows of 36 at a pitch of 39 fit (the 4th ends at 153).
  Canvas c(600, 300);
  draw_settings_rows(c, pal, 0, 0, 600, 200, v, 1.0f);
  auto ink = [](const Canvas& k, uint32_t y0, uint32_t y1, uint32_t x0, uint32_t x1) {
    float sum = 0;
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = x0; x < x1; ++x) sum += k.at(x, y).a;
    return sum;
  };
  // Where the ink of a column lies, on average: a chevron's tip is below its ends when it points down.
  auto mean_y = [](const Canvas& k, uint32_t x, uint32_t y0, uint32_t y1) {
    float sum = 0, weighted = 0;
    for (uint32_t y = y0; y < y1; ++y) sum += k.at(x, y).a, weighted += k.at(x, y).a * static_cast<float>(y);
    return sum > 0 ? weighted / sum : -1.0f;
  };
  // Below the rows only the hint that more rows follow: a chevron in the middle, pointing down.
  EXPECT_EQ(ink(c, 176, 300, 0, 600), 0.0f);
  EXPECT_EQ(ink(c, 157, 176, 0, 290) + ink(c, 157, 176, 310, 600), 0.0f);
  EXPECT_GT(ink(c, 157, 176, 290, 310), 0.0f);
  EXPECT_GT(mean_y(c, 300, 157, 176), mean_y(c, 295, 157, 176)) << "points down";
  // On the last row nothing follows, the first rows are out of sight: the chevron points up.
  Canvas last(600, 300);
  draw_settings_rows(last, pal, 0, 0, 600, 200, view_of(Settings{}, 0, 13), 1.0f);
  EXPECT_EQ(ink(last, 157, 176, 0, 290) + ink(last, 157, 176, 310, 600) + ink(last, 176, 300, 0, 600), 0.0f);
  EXPECT_LT(mean_y(last, 300, 157, 176), mean_y(last, 295, 157, 176)) << "points up";
  float fourth = 0;
  for (uint32_t y = 117; y < 153; ++y)
    for (uint32_t x = 0; x < 600; ++x) fourth += c.at(x, y).a;
  EXPECT_GT(fourth, 0.0f);
  // The rows move up so that the selected one is among them: the four slots show rows 9 to 12,
  // each as it looks in a box where every row fits.
  Canvas full(600, 700);
  draw_settings_rows(full, pal, 0, 0, 600, 700, v, 1.0f);
  EXPECT_EQ(ink(full, 548, 700, 0, 600), 0.0f) << "every row fits: no chevron";
  for (uint32_t slot = 0; slot < 4; ++slot) {
    bool same = true;
    for (uint32_t y = slot * 39; y < slot * 39 + 36; ++y)
      for (uint32_t x = 0; x < 600; ++x) same = same && c.at(x, y) == full.at(x, y + 9 * 39);
    EXPECT_TRUE(same) << "slot " << slot << " shows row " << 9 + slot;
  }
  // The highlight of the selected row stands on its slot, the last one shown.
  Canvas kept = c;
  blend_settings_highlight(kept, pal, 0, 0, 600, 200, v.rows.size(), 12.0f, 1.0f, v.sel);
  ASSERT_FALSE(kept.patches.empty());
  EXPECT_EQ(kept.patches.front().index / 600, 3u * 39);
  EXPECT_LT(kept.patches.back().index / 600, 157u);
  // The first rows stay where they are while the selection is among them.
  Canvas top(600, 300);
  draw_settings_rows(top, pal, 0, 0, 600, 200, view_of(Settings{}, 0, 3), 1.0f);
  Canvas top_full(600, 700);
  draw_settings_rows(top_full, pal, 0, 0, 600, 700, view_of(Settings{}, 0, 3), 1.0f);
  bool same = true;
  for (uint32_t y = 0; y < 153; ++y)
    for (uint32_t x = 0; x < 600; ++x) same = same && top.at(x, y) == top_full.at(x, y);
  EXPECT_TRUE(same);
}

}  // namespace
}  // namespace ach
