/*
 * Checks the bars around the list: where tab boxes land, how the indicator slides between them,
 * which colours the labels take, which hints a view gets, and what an empty tab says. The fixture
 * installs a glyph source with fixed advances before each test, so expected widths can be worked
 * out by hand, and takes it out afterwards. Drawing tests ask tab_bar_layout for positions, draw
 * into a canvas of their own and sample pixels there. Those pixels are premultiplied, so they are
 * converted to straight colour before being compared with the theme's palette.
 */
#include "ui/list_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lang/lang.h"
#include "list_test_fixture.h"
#include "skin/theme.h"
#include "text/text.h"

namespace ach {
namespace {

class ListFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { set_glyph_source(&fixed_glyph_source()); }
  void TearDown() override { set_glyph_source(nullptr); }

  // Divides the colour by its alpha: a stored red of 0.25 at alpha 0.5 is a straight 0.5. Fully
  // transparent pixels return the default colour, which avoids dividing by zero.
  static Rgba straight(const Pixel& p) {
    if (p.a <= 0) return {};
    return Rgba{p.r / p.a, p.g / p.a, p.b / p.a, p.a};
  }
  // Alpha is left out of the comparison, so tests that care about coverage check it separately.
  static bool near(Rgba a, Rgba b, float tol = 0.02f) {
    return std::fabs(a.r - b.r) < tol && std::fabs(a.g - b.g) < tol && std::fabs(a.b - b.b) < tol;
  }
  // Sets both change instants to the same moment, as a tab switch does. A case about a later page
  // change has to move changed_at itself.
  static ListView view_on(Tab tab, uint8_t previous, float shown_for, float tab_changed_at) {
    ListView v;
    v.tab = tab;
    v.previous_tab = previous;
    v.shown_for = shown_for;
    v.changed_at = tab_changed_at;
    v.tab_changed_at = tab_changed_at;
    return v;
  }
  const ListCounts counts{54, 3};
};

// Fixed glyphs at 15 px, weight 600 (30 device pixels): a letter advances 8 px, a blank 3.5 px.
// "All  54" is 3 × 8 + 2 × 3.5 + 2 × 8 = 47 px; "100%" 32 px.
TEST_F(ListFrameTest, TabBoxesAreLabelPlusPaddingWithGapsAndShrinkTogetherWhenTooWide) {
  const TabBarLayout wide = tab_bar_layout(0, counts, 10, 20, 1050, TabStyle::Pill, 1.0f);
  EXPECT_FLOAT_EQ(wide.x[0], 10.0f);
  EXPECT_FLOAT_EQ(wide.w[0], 47.0f + 30.0f);
  EXPECT_FLOAT_EQ(wide.x[1], 10.0f + 77.0f + 10.0f);
  EXPECT_FLOAT_EQ(wide.w[3], 32.0f + 30.0f);
  EXPECT_FLOAT_EQ(wide.y, 20.0f);
  EXPECT_FLOAT_EQ(wide.h, 34.0f);
  EXPECT_FLOAT_EQ(wide.font, 15.0f);

  // Natural width plus the four gaps: 40 + Σ (label + 30). Half of that halves everything.
  float natural = 0;
  // The sum runs over the box widths, padding included, so only the four gaps of 10 are missing.
  // At half the room everything halves: font 15 to 7.5, gap 10 to 5, and the second box starts at
  // 10 + 38.5 + 5 = 53.5.
  for (size_t i = 0; i < kTabCount; ++i) natural += wide.w[i];
  const float half = (40.0f + natural) / 2.0f;
  const TabBarLayout narrow = tab_bar_layout(0, counts, 10, 20, half, TabStyle::Pill, 1.0f);
  EXPECT_FLOAT_EQ(narrow.font, 7.5f);
  EXPECT_FLOAT_EQ(narrow.w[0], 77.0f / 2.0f);
  EXPECT_FLOAT_EQ(narrow.x[1], 10.0f + 77.0f / 2.0f + 5.0f);
  EXPECT_NEAR(narrow.x[4] + narrow.w[4] - 10.0f, half, 1e-3f);

  // The console styles never spread wider than 920 units, and use font 18.
  const TabBarLayout xbox = tab_bar_layout(0, counts, 0, 0, 5000, TabStyle::Underline, 1.0f);
  EXPECT_FLOAT_EQ(xbox.font, 18.0f);
  // The limit grows with the scale: 920 units at scale 3 are 2760 pixels, however much room is
  // offered.
  const TabBarLayout capped = tab_bar_layout(0, ListCounts{4096, 4096}, 0, 0, 5000, TabStyle::Underline, 3.0f);
  EXPECT_LE(capped.x[4] + capped.w[4], 920.0f * 3.0f + 1e-2f);
}

TEST_F(ListFrameTest, IndicatorSlidesFromThePreviousTabOnlyAfterATabSwitch) {
  const ThemePalette pal = theme_palette(ThemeId::own);
  const TabBarLayout l = tab_bar_layout(0, counts, 0, 0, 1050, TabStyle::Pill, 1.0f);
  struct Case {
    const char* what;
    ListView view;
    float e;  // expected progress from Unlocked (1) towards Hundred (3)
  };
  // The tab changed 4 s ago but the page only 0.01 s ago. A slide timed from changed_at would
  // start over here; it has to be timed from tab_changed_at.
  ListView page_change = view_on(Tab::Hundred, 1, 5.0f, 1.0f);
  page_change.changed_at = 4.99f;  // a later page or row change does not replay the switch
  const Case cases[] = {
      {"at the switch", view_on(Tab::Hundred, 1, 2.0f, 2.0f), 0.0f},
      {"half way in time", view_on(Tab::Hundred, 1, 2.14f, 2.0f), enter_ease(0.5f)},
      {"after 0.28 s", view_on(Tab::Hundred, 1, 2.3f, 2.0f), 1.0f},
      {"no switch since opening", view_on(Tab::Hundred, 1, 0.05f, -1.0f), 1.0f},
      {"no previous tab", view_on(Tab::Hundred, kNoTab, 2.0f, 2.0f), 1.0f},
      {"page change later", page_change, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FLOAT_EQ(tab_slide_progress(c.view), c.e);
    EXPECT_EQ(tab_sliding(c.view), c.e < 1.0f);
    Canvas canvas(1100, 40);
    draw_tab_bar(canvas, pal, 0, counts, c.view, 0, 0, 1050, TabStyle::Pill, 1.0f);
    // Position and width move by the same eased progress, so the box changes size on its way
    // between tabs of different width.
    const float ix = l.x[1] + (l.x[3] - l.x[1]) * c.e;
    const float iw = l.w[1] + (l.w[3] - l.w[1]) * c.e;
    // Just inside both ends of the gold box, half way down, and clear of it on both sides.
    for (float px : {ix + 3.0f, ix + iw - 4.0f}) {
      EXPECT_TRUE(near(straight(canvas.at(static_cast<uint32_t>(px), 6)), pal.accent, 0.05f)) << px;
    }
    for (float px : {ix - 3.0f, ix + iw + 2.0f}) {
      EXPECT_LT(canvas.at(static_cast<uint32_t>(px), 6).a, 0.2f) << px;
    }
  }
}

TEST_F(ListFrameTest, LabelsUnderTheIndicatorTurnInkOwnAndPlaystationXboxFollowsTheCurrentTab) {
  // Half way from All (0) to Locked (2): the indicator covers Unlocked's centre.
  const ListView mid = view_on(Tab::Locked, 0, 1.0f + 0.28f * 0.2063f, 1.0f);  // enter_ease ≈ 0.5
  // The colours below hold only if the indicator really is half way. The time was chosen from the
  // easing, 1 − (1 − 0.2063)³ ≈ 0.5, so a new curve or duration stops the test here instead of
  // giving puzzling colour failures.
  ASSERT_NEAR(tab_slide_progress(mid), 0.5f, 0.01f);
  for (ThemeId theme : {ThemeId::own, ThemeId::playstation, ThemeId::xbox}) {
    SCOPED_TRACE(theme_setting_text(theme).data());
    const ThemePalette pal = theme_palette(theme);
    const TabStyle style = tab_style(theme);
    const TabBarLayout l = tab_bar_layout(0, counts, 0, 0, 1050, style, 1.0f);
    Canvas canvas(1100, 40);
    draw_tab_bar(canvas, pal, 0, counts, mid, 0, 0, 1050, style, 1.0f);
    // The first letter's ink of each label, in its box's centred text run.
    auto label_colour = [&](size_t i) {
      // Half of the 30 pixels of padding plus 3 lands inside the first letter, which is 8 wide; 17
      // is the middle row of the 34 pixel bar.
      return straight(canvas.at(static_cast<uint32_t>(l.x[i] + 15.0f + 3.0f), 17));
    };
    if (style == TabStyle::Underline) {
      EXPECT_TRUE(near(label_colour(2), pal.text)) << "current";
      EXPECT_TRUE(near(label_colour(1), pal.text_secondary)) << "passed over";
    } else {
      EXPECT_TRUE(near(label_colour(1), pal.ink)) << "under the indicator";
      EXPECT_TRUE(near(label_colour(2), pal.text_secondary)) << "current, not reached yet";
      EXPECT_TRUE(near(label_colour(4), pal.text_secondary));
    }
  }
}

TEST_F(ListFrameTest, BandCoversTheBarAndItsUnderline) {
  Canvas page(1134, 934);
  // The band reaches 4 units below the 34 unit bar: (130 + 38) × 0.75 = 126. Its edges round
  // outwards so that half-covered rows are included.
  const PixelBox own = tab_bar_band(page, TabStyle::Pill, 42, 130, 0.75f);
  EXPECT_EQ(own.x, 0);
  EXPECT_EQ(own.w, 1134u);
  EXPECT_EQ(own.y, 97);                       // floor(97.5)
  EXPECT_EQ(own.y + static_cast<int32_t>(own.h), 126);  // ceil(126)
  Canvas console(1440, 810);
  const PixelBox xb = tab_bar_band(console, TabStyle::Underline, 60, 120, 1.0f);
  EXPECT_EQ(xb.x, 60);
  EXPECT_EQ(xb.w, 985u);
  EXPECT_EQ(xb.h, 38u);
  Canvas tiny(30, 20);
  const PixelBox cut = tab_bar_band(tiny, TabStyle::Underline, 60, 120, 1.0f);
  // The band would start at column 60 and row 120 of a 30 × 20 canvas. It has to come back empty,
  // with no size that reaches past the pixels.
  EXPECT_TRUE(cut.empty());
}

TEST_F(ListFrameTest, HintGroupsPerViewThemeAndInputStyle) {
  const TextSet& tx = texts(0);
  struct Case {
    ThemeId theme;
    Tab tab;
    Hint hint;
    std::vector<std::string> want;  // glyph summary and label per group
  };
  const std::string pages(tx.hint_pages), choose(tx.hint_choose), change(tx.hint_change), go(tx.hint_do),
      filter(tx.hint_filter), close(tx.hint_close);
  // The number after dpad is a set of arms: 9 is left and right, 6 is up and down, and 15 is all
  // four. The order of the groups counts too, since whole vectors are compared.
  const Case cases[] = {
      {ThemeId::own, Tab::All, Hint::Keys, {"PgUp PgDn:" + pages, "Tab:" + filter, "chord:" + close}},
      {ThemeId::own, Tab::Locked, Hint::Xbox, {"dpad9:" + pages, "LB RB:" + filter, "B:" + close}},
      {ThemeId::xbox, Tab::Unlocked, Hint::Keys,
       {"\u2190 \u2191 \u2193 \u2192:" + choose, "PgUp PgDn:" + pages, "Tab:" + filter, "chord:" + close}},
      {ThemeId::playstation, Tab::All, Hint::PlayStation, {"dpad15:" + choose, "L1 R1:" + filter, "B:" + close}},
      {ThemeId::own, Tab::Hundred, Hint::Keys, {"Tab:" + filter, "chord:" + close}},
      {ThemeId::xbox, Tab::Hundred, Hint::Xbox, {"LB RB:" + filter, "B:" + close}},
      {ThemeId::own, Tab::Settings, Hint::Keys,
       {"\u2191 \u2193:" + choose, "\u2190 \u2192:" + change, "Enter:" + go, "Tab:" + filter, "chord:" + close}},
      {ThemeId::playstation, Tab::Settings, Hint::PlayStation,
       {"dpad6:" + choose, "dpad9:" + change, "A:" + go, "L1 R1:" + filter, "B:" + close}},
  };
  for (const Case& c : cases) {
    ListView v;
    v.tab = c.tab;
    v.hint = c.hint;
    const HintGroups g = hint_groups(0, c.theme, v);
    std::vector<std::string> got;
    for (uint8_t i = 0; i < g.count; ++i) {
      const HintGroup& h = g.group[i];
      std::string glyph;
      switch (h.glyph) {
        case HintGlyph::Keys:
        case HintGlyph::Shoulder:
          // Joins the keys with a blank between them and none in front, which gives texts such as
          // "PgUp PgDn".
          for (uint8_t k = 0; k < h.key_count; ++k) glyph += (k ? " " : "") + std::string(h.keys[k]);
          break;
        case HintGlyph::Chord: glyph = "chord"; break;
        case HintGlyph::DPad: glyph = "dpad" + std::to_string(h.dpad); break;
        case HintGlyph::FaceDo: glyph = "A"; break;
        case HintGlyph::FaceClose: glyph = "B"; break;
      }
      got.push_back(glyph + ":" + std::string(h.label));
    }
    EXPECT_EQ(got, c.want) << theme_setting_text(c.theme) << " tab " << static_cast<int>(c.tab) << " hint "
                           << static_cast<int>(c.hint);
  }
}

TEST_F(ListFrameTest, DPadLightsOnlyTheArmsOfTheHint) {
  const ThemePalette pal = theme_palette(ThemeId::own);
  ListView v;
  v.tab = Tab::All;
  v.hint = Hint::Xbox;
  Canvas c(400, 30);
  const float used = draw_hint_bar(c, pal, 0, ThemeId::own, v, 0, 0, 1.0f);
  EXPECT_GT(used, 100.0f);
  EXPECT_LT(used, 400.0f);
  // The d-pad is the first glyph: 24 wide, arms 8 long and 8 thick around (12, 12).
  EXPECT_TRUE(near(straight(c.at(3, 12)), pal.text)) << "left arm";
  EXPECT_TRUE(near(straight(c.at(20, 12)), pal.text)) << "right arm";
  // The wide tolerance makes this strict: an unlit arm must differ from the lit colour by at least
  // 0.2 in some channel.
  EXPECT_FALSE(near(straight(c.at(12, 3)), pal.text, 0.2f)) << "up arm";
  EXPECT_FALSE(near(straight(c.at(12, 20)), pal.text, 0.2f)) << "down arm";
  EXPECT_GT(c.at(12, 3).a, 0.9f) << "the unlit arms still show";
  // The width comes back in design units: about the same at twice the scale.
  Canvas big(800, 60);
  // Had the width been returned in pixels, it would be about double at this scale and far outside
  // the 10 percent allowed.
  EXPECT_NEAR(draw_hint_bar(big, pal, 0, ThemeId::own, v, 0, 0, 2.0f), used, 0.1f * used);
}

// The list key's chord is spelled out key by key, each in its own cap with a "+" between them.
TEST_F(ListFrameTest, ChordHintShowsOneKeycapPerKey) {
  list_test::RecordingGlyphs glyphs;
  set_glyph_source(&glyphs);
  ListView v;
  v.tab = Tab::All;
  v.list_key_text = "Ctrl+Shift+A";
  Canvas c(600, 30);
  draw_hint_bar(c, theme_palette(ThemeId::own), 0, ThemeId::own, v, 0, 0, 1.0f);
  for (const char* part : {"Ctrl", "Shift", "A", "+"}) EXPECT_TRUE(glyphs.has(part)) << part;
  EXPECT_FALSE(glyphs.has("Ctrl+Shift+A"));
  // The recording source is a local, so it must be replaced before it goes out of scope; TearDown
  // runs only after that. The checks above are EXPECTs, which do not leave the test early and skip
  // this.
  set_glyph_source(&fixed_glyph_source());
}

// Three cases: a pack with ids has an empty tab, a folder without ids is an empty pack, and
// neither means no names were found. No glyphs are measured, so the fixture is not needed.
TEST(ListEmptyTab, APackFolderWithAnEmptyListSaysSoNotThatThePackIsMissing) {
  Pack listed;
  listed.ids = {1};
  Pack folder;
  folder.folder = std::filesystem::path("pack");
  const Pack none;
  EXPECT_EQ(empty_tab_text(0, listed), texts(0).empty_list);
  EXPECT_EQ(empty_tab_text(3, folder), texts(3).empty_pack);
  EXPECT_EQ(empty_tab_text(0, none), texts(0).no_names);
}

}  // namespace
}  // namespace ach
