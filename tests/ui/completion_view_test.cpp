// The completion tab: its texts (counts, share, second line, play time), what it draws per theme,
// and the share bar growing in over the kept page after a switch to the tab.
#include "ui/completion_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

#include "base/utf.h"
#include "gfx/frame.h"
#include "lang/lang.h"
#include "list_test_fixture.h"
#include "stats/goals.h"

namespace ach {
namespace {

using list_test::colour_at;
using list_test::near;

Goal goal(std::optional<uint32_t> have, uint32_t need, bool at_least = false, bool money = false) {
  Goal g;
  g.have = have;
  g.need = need;
  g.at_least = at_least;
  g.money = money;
  return g;
}

TEST(GoalCountText, HaveOrQuestionMarkPlusForLowerBoundsGroupedNumbers) {
  struct Case {
    Goal g;
    uint8_t lang;
    std::string text;
  } cases[] = {
      {goal(std::nullopt, 101), 0, "? / 101"},
      {goal(3, 5, true), 0, "3+ / 5"},
      {goal(12, 39, true), 1, "12+ / 39"},
      {goal(0, 5), 0, "0 / 5"},
      {goal(92500, 250000, false, true), 0, "$92,500 / $250,000"},
      {goal(92500, 250000, false, true), 3, "$92 500 / $250 000"},
      {goal(1000, 100000, false, true), 0, "$1000 / $100,000"},
      {goal(std::nullopt, 200000, false, true), 10, "? / $200 000"},
      {goal(4294967295u, 7), 0, "4,294,967,295 / 7"},
  };
  for (const Case& c : cases) EXPECT_EQ(goal_count_text(c.g, c.lang), c.text);
}

TEST(CompletionTexts, ShareSecondLineAndPlayTime) {
  HundredView v;
  EXPECT_EQ(completion_share_text(v), "?");
  EXPECT_EQ(completion_second_line(v, 0), "No game save found yet: the share shows after the first save.");
  v.percent = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(completion_share_text(v), "?");
  v.percent = 57.34f;
  v.save = "Leonida Keys";
  v.when = "2026-12-20";
  EXPECT_EQ(completion_share_text(v), "57.34%");
  EXPECT_EQ(completion_second_line(v, 0), "Save: Leonida Keys · 2026-12-20");
  v.percent = 0.0f;
  EXPECT_EQ(completion_share_text(v), "0.00%");
  v.percent = 100.0f;
  v.live = true;
  EXPECT_EQ(completion_share_text(v), "100.00%");
  EXPECT_EQ(completion_second_line(v, 0), "Now in the game");
  EXPECT_EQ(completion_second_line(v, 1), texts(1).now_in_game);

  struct Case {
    uint64_t ms;
    uint8_t lang;
    std::string text;
  } cases[] = {{5 * 3600000 + 7 * 60000 + 59999, 0, "5 h 07 min"},
               {0, 0, "0 h 00 min"},
               {123 * 3600000ull + 45 * 60000, 3, "123 Std. 45 Min."},
               {61 * 60000, 1, "1 ч 01 мин"}};
  for (const Case& c : cases) EXPECT_EQ(play_time_value_text(c.ms, c.lang), c.text);
}

using list_test::RecordingGlyphs;

class CompletionDrawing : public ::testing::Test {
 protected:
  void SetUp() override { set_glyph_source(&glyphs); }
  void TearDown() override { set_glyph_source(nullptr); }

  // The view drawn into a box at (10, 20) of a canvas with room around it.
  Canvas draw(ThemeId theme, const HundredView& v, float since_switch = 100.0f) {
    Canvas c(W + 20, H + 40, Pixel{0, 0, 0, 1});
    draw_completion(c, theme, theme_palette(theme), 0, 10, 20, W, H, v, since_switch, 1.0f);
    return c;
  }
  static constexpr float W = 1050, H = 672;
  RecordingGlyphs glyphs;
};

HundredView with_goals() {
  HundredView v;
  ProgressMap progress{{2, {100, 5}}, {3, {100, 5}}, {4, {100, 5}}, {5, {100, 5}}, {6, {100, 5}}};
  std::unordered_map<uint32_t, float> values{{goal_table()[1].stat_key, 100.0f}};
  v.goals = build_goals(goal_table(), progress, values, 0);
  return v;
}

TEST_F(CompletionDrawing, NoSaveShowsAQuestionMarkAnEmptyBarAndSaysSo) {
  HundredView v = with_goals();
  Canvas c = draw(ThemeId::own, v);
  EXPECT_TRUE(glyphs.has("?"));
  EXPECT_TRUE(glyphs.has("No game save found yet: the share shows after the first save."));
  EXPECT_TRUE(glyphs.has("Game completion"));
  const ThemePalette pal = theme_palette(ThemeId::own);
  // The bar's middle row, a tenth of the way in: track, not accent.
  EXPECT_FALSE(near(colour_at(c, 10 + 0.1f * W, 20 + 100), pal.accent, 0.05f));
}

TEST_F(CompletionDrawing, ALiveShareShowsNowInTheGameInsteadOfTheSave) {
  HundredView v = with_goals();
  v.percent = 61.5f;
  v.live = true;
  v.save = "Old save";
  v.when = "2026-01-01";
  draw(ThemeId::xbox, v);
  EXPECT_TRUE(glyphs.has("61.50%"));
  EXPECT_TRUE(glyphs.has("Now in the game"));
  EXPECT_FALSE(glyphs.has("Save: Old save · 2026-01-01"));
}

TEST_F(CompletionDrawing, GroupsReadTheirSharesNamesAndCounts) {
  HundredView v = with_goals();
  draw(ThemeId::own, v);
  for (const char* text : {"77%", "20%", "3%", "Story & Tasks", "Exploration & Activities", "Discovery",
                           "Story chapters", "5 / 5", "101 / 101", "? / 39", "0 / 300", "? / $100,000",
                           "Animals studied"})
    EXPECT_TRUE(glyphs.has(text)) << text;
  EXPECT_TRUE(glyphs.has(texts(0).completion_note));
}

TEST_F(CompletionDrawing, PlayTimeCellsOnlyOnTheConsolePagesOnlyForKnownCounters) {
  // Separators of n cells at x0 + 0.3 W + i × 0.7 W / n from y0 + 29 to 79, over the black canvas;
  // the cells' texts are centred, clear of them.
  auto separator_at = [&](const Canvas& c, float x) {
    const Pixel& p = c.at(static_cast<uint32_t>(x + 0.5f), 20 + 60);
    return p.r + p.g + p.b > 0.01f;
  };

  HundredView one = with_goals();
  one.time.total = 5 * 3600000 + 7 * 60000;
  Canvas c = draw(ThemeId::xbox, one);
  EXPECT_TRUE(glyphs.has("Total"));
  EXPECT_TRUE(glyphs.has("5 h 07 min"));
  EXPECT_FALSE(glyphs.has("Jason"));
  EXPECT_TRUE(separator_at(c, 10 + 0.3f * W));
  EXPECT_FALSE(separator_at(c, 10 + 0.3f * W + 0.7f * W / 3));

  HundredView all = one;
  all.time.jason = 1;
  all.time.lucia = 2;
  all.time.together = 3600000;
  glyphs.drawn.clear();
  clear_text_caches();
  Canvas d = draw(ThemeId::playstation, all);
  for (const char* text : {"Total", "Jason", "Lucia", "Together", "1 h 00 min"}) EXPECT_TRUE(glyphs.has(text)) << text;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(separator_at(d, 10 + 0.3f * W + static_cast<float>(i) * 0.7f * W / 4)) << i;

  glyphs.drawn.clear();
  clear_text_caches();
  draw(ThemeId::own, all);
  EXPECT_FALSE(glyphs.has("Total"));
  EXPECT_FALSE(glyphs.has("5 h 07 min"));
}

TEST_F(CompletionDrawing, TheShareBarFillsToTheShareAndGrowsInAfterTheSwitch) {
  HundredView v = with_goals();
  v.percent = 50.0f;
  const ThemePalette pal = theme_palette(ThemeId::own);
  auto fill_at = [&](const Canvas& c, float fraction) { return near(colour_at(c, 10 + fraction * W, 20 + 100), pal.accent, 0.05f); };
  struct Case {
    float since;
    float filled_to;  // the bar is accent up to here, track after it
  } cases[] = {{100.0f, 0.5f}, {0.38f, 0.5f}, {0.19f, 0.5f * 0.875f}, {0.0f, 0.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.since);
    Canvas c = draw(ThemeId::own, v, k.since);
    if (k.filled_to > 0.02f) {
      EXPECT_TRUE(fill_at(c, k.filled_to - 0.02f));
    }
    EXPECT_FALSE(fill_at(c, k.filled_to + 0.02f));
  }
  // The fill is at least 8 units wide and never wider than the bar.
  v.percent = 0.0f;
  EXPECT_TRUE(fill_at(draw(ThemeId::own, v), 6.0f / W));
  v.percent = 100.0f;
  EXPECT_TRUE(fill_at(draw(ThemeId::own, v), 0.998f));
  EXPECT_FALSE(near(colour_at(draw(ThemeId::own, v), 10 + W + 2, 20 + 100), pal.accent, 0.05f));
}

// Fixed-advance glyphs that note the device pixel height each text is drawn at.
class SizedGlyphs final : public GlyphSource {
 public:
  std::vector<std::pair<std::string, int32_t>> drawn;
  std::shared_ptr<GlyphFont> create_font(int32_t px, uint16_t weight, bool segoe) override {
    auto f = std::make_shared<Font>();
    f->inner = fixed_glyph_source().create_font(px, weight, segoe);
    f->px = px;
    f->drawn = &drawn;
    return f;
  }
  // The height of the first text drawn that begins with `prefix`; 0 when none was.
  int32_t px_of(std::string_view prefix) const {
    for (const auto& [text, px] : drawn)
      if (text.starts_with(prefix)) return px;
    return 0;
  }

 private:
  struct Font final : GlyphFont {
    std::shared_ptr<GlyphFont> inner;
    int32_t px = 0;
    std::vector<std::pair<std::string, int32_t>>* drawn = nullptr;
    GlyphExtent measure(std::u16string_view t) override { return inner->measure(t); }
    bool render(std::u16string_view t, int32_t w, int32_t h, std::vector<uint8_t>& green) override {
      drawn->emplace_back(utf16_to_utf8(t), px);
      return inner->render(t, w, h, green);
    }
  };
};

class CompletionLines : public ::testing::Test {
 protected:
  void SetUp() override { set_glyph_source(&glyphs); }
  void TearDown() override { set_glyph_source(nullptr); }
  Canvas draw(ThemeId theme, const HundredView& v, float w, float h) {
    glyphs.drawn.clear();
    clear_text_caches();
    Canvas c(static_cast<uint32_t>(w) + 20, static_cast<uint32_t>(h) + 40, Pixel{0, 0, 0, 1});
    draw_completion(c, theme, theme_palette(theme), 0, 10, 20, w, h, v, 100.0f, 1.0f);
    return c;
  }
  SizedGlyphs glyphs;
};

TEST_F(CompletionLines, LineHeightsAndTextSizesFollowTheTheme) {
  // At a height of 500 the columns are 340 high. The own page gives every column the line height
  // of its longest (20 lines: 13.8, text 7.87); the console pages size each column by its own
  // lines: 12 lines 23.67 (text 15), 20 lines 14.2 (text 10.37), 3 lines 32 (text 15).
  struct Case {
    ThemeId theme;
    float lh[3];
    int32_t px[3];  // device pixels of a count text in each column (twice its size, rounded)
  } cases[] = {{ThemeId::own, {13.8f, 13.8f, 13.8f}, {16, 16, 16}},
               {ThemeId::xbox, {23.667f, 14.2f, 32.0f}, {30, 21, 30}},
               {ThemeId::playstation, {23.667f, 14.2f, 32.0f}, {30, 21, 30}}};
  const HundredView v = with_goals();
  const float W = 1050, H = 500, cw = (W - 28) / 3, yt = 20 + 118;
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.theme));
    const Canvas c = draw(k.theme, v, W, H);
    // "? / 39" is a line of the first column, "? / 33" of the second, "0 / 200" of the third.
    EXPECT_EQ(glyphs.px_of("? / 39"), k.px[0]);
    EXPECT_EQ(glyphs.px_of("? / 33"), k.px[1]);
    EXPECT_EQ(glyphs.px_of("0 / 200"), k.px[2]);
    // Each line's marker sits at its line's middle, with dark panel half a line below it.
    for (size_t col = 0; col < 3; ++col) {
      const float xc = 10 + static_cast<float>(col) * (cw + 14);
      const size_t last = col == 0 ? 11 : col == 1 ? 19 : 2;
      for (size_t i = 2; i <= last; ++i) {
        const float cy = yt + 51 + static_cast<float>(i) * k.lh[col] + (k.lh[col] - 3) / 2;
        const Rgba at = colour_at(c, xc + 16, cy), below = colour_at(c, xc + 16, cy + k.lh[col] / 2);
        EXPECT_GT(at.r + at.g + at.b, below.r + below.g + below.b + 0.15f) << "column " << col << " line " << i;
      }
    }
  }
}

TEST_F(CompletionLines, ANameShrinksToItsBoxButNotBelow10) {
  // One line in a column 190.67 wide: the count "? / 5" at 14 is 29.5 wide, which leaves the
  // name 111.17; a letter at 14 is 7 wide.
  struct Case {
    size_t letters;
    int32_t px;
  } cases[] = {{10, 28}, {15, 28}, {20, 22}, {40, 20}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.letters);
    HundredView v;
    Goal g;
    g.name = std::string(k.letters, 'N');
    g.need = 5;
    v.goals = {g};
    draw(ThemeId::own, v, 600, 672);
    EXPECT_EQ(glyphs.px_of("? / 5"), 28);
    EXPECT_EQ(glyphs.px_of("NNNNNNNN"), k.px);
  }
}

class CompletionPage : public list_test::ListPageTest {};

TEST_F(CompletionPage, TheBarGrowsInOverTheKeptPageAfterASwitchToTheTab) {
  const Pack pack = list_test::numbered_pack(5);
  const ProgressMap progress;
  list_test::RecordingIcons icons;
  ListView v = list_test::settled_view(Tab::Hundred);
  v.completion = with_goals();
  v.completion.percent = 80.0f;
  v.previous_tab = static_cast<uint8_t>(Tab::Locked);
  v.changed_at = v.tab_changed_at = 2.0f;
  v.shown_for = 2.05f;
  const ThemePalette pal = theme_palette(ThemeId::own);
  // The bar's row in the own page's body box (42, 174, 1050): its y is 174 + 96 + 4.
  auto accent_at = [&](const ListFrame& f, float fraction) {
    Canvas plain = f.canvas;
    plain.transform.reset();
    plain.reveal.reset();
    std::vector<Pixel> shown;
    compose_pixels(plain, shown);
    const Pixel& p = shown[static_cast<size_t>(42 + fraction * 1050) + static_cast<size_t>(274) * plain.width];
    return near(list_test::straight(p), pal.accent, 0.05f);
  };

  const ListFrame early = render_list_view(ThemeId::own, 0, 1.0f, pack, progress, icons, v);
  EXPECT_TRUE(early.animating);
  EXPECT_FALSE(early.canvas.patches.empty());
  EXPECT_FALSE(accent_at(early, 0.7f));
  EXPECT_TRUE(near(colour_at(kept_page().page, 42 + 0.7f * 1050, 274), pal.accent, 0.05f));
  const uint64_t draws = kept_page().draws;

  v.shown_for = 2.2f;
  const ListFrame mid = render_list_view(ThemeId::own, 0, 1.0f, pack, progress, icons, v);
  EXPECT_EQ(kept_page().draws, draws);
  EXPECT_TRUE(accent_at(mid, 0.6f));

  v.shown_for = 2.5f;
  const ListFrame settled = render_list_view(ThemeId::own, 0, 1.0f, pack, progress, icons, v);
  EXPECT_EQ(kept_page().draws, draws);
  EXPECT_TRUE(settled.canvas.patches.empty());
  EXPECT_TRUE(accent_at(settled, 0.78f));
  EXPECT_FALSE(accent_at(settled, 0.82f));

  // Opened straight onto the tab: no switch, no grow-in.
  forget_kept_page();
  ListView opened = list_test::settled_view(Tab::Hundred);
  opened.completion = v.completion;
  opened.shown_for = 0.05f;
  const ListFrame first = render_list_view(ThemeId::own, 0, 1.0f, pack, progress, icons, opened);
  EXPECT_TRUE(first.canvas.patches.empty());
  EXPECT_TRUE(accent_at(first, 0.7f));
}

}  // namespace
}  // namespace ach
