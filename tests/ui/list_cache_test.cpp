// The kept page: a hit draws nothing, anything shown misses while the clock does not, and only the
// moving parts (tab band, settings highlight, reveal, opening fade) are added over the kept picture.
#include "ui/list_cache.h"

#include <functional>

#include "gfx/frame.h"
#include "list_test_fixture.h"
#include "settings/settings.h"
#include "ui/settings_view.h"

namespace ach {
namespace {

using namespace list_test;

// A quarter is an exact binary fraction, so design sizes scale without rounding error: 174 units
// become 43.5 pixels and 84 become 21. The exact float comparisons further down rely on that.
constexpr float kScale = 0.25f;

class ListCacheTest : public ListPageTest {
 protected:
  // On the own page, 54 entries plus the strip's two slots, at 16 a page, fill pages 0 to 3, so
  // tests can turn to page 1. Entry 30 is the one left at 40 percent; tests alter it to force a
  // miss without touching the two unlocked entries.
  Pack pack = numbered_pack(54);
  ProgressMap progress = {{5, {100, 3000000}}, {9, {100, 2000000}}, {30, {40, 0}}};
  RecordingIcons icons;

  // Hands over the fixture's own pack, progress and icons on each call, so two calls with an equal
  // view are a hit unless the test has edited one of those members in between.
  ListFrame render(const ListView& v, ThemeId theme = ThemeId::own, uint8_t language = 0, float scale = kScale) {
    return render_list_view(theme, language, scale, pack, progress, icons, v);
  }
  // The tests compare this with absolute numbers, so it has to start from zero. Loops that check
  // it for each case call forget_kept_page() first, which drops the page and restarts the count.
  uint64_t draws() const { return kept_page().draws; }
};

TEST_F(ListCacheTest, AHitDrawsNothingAsksForNoPictureAndSharesTheKeptPage) {
  const ListView v = settled_view(Tab::All);
  const ListFrame first = render(v);
  EXPECT_EQ(draws(), 1u);
  // Proves that a miss does ask for pictures; without it, the empty list after the second render
  // would say nothing about the hit.
  EXPECT_FALSE(icons.asked.empty());
  icons.asked.clear();
  const ListFrame again = render(v);
  EXPECT_EQ(draws(), 1u);
  EXPECT_TRUE(icons.asked.empty());
  EXPECT_TRUE(again.canvas.pixels.same_as(first.canvas.pixels));
  EXPECT_TRUE(again.canvas.patches.empty());
  EXPECT_FALSE(again.canvas.reveal || again.canvas.previous || again.canvas.transform);
  EXPECT_FALSE(again.animating);
}

TEST_F(ListCacheTest, EveryShownInputMissesWhileTimesAndWhatOnlyMovesDoNot) {
  // Each change receives all six render inputs by reference, so one table can alter the view, the
  // pack, the progress, the theme, the language or the scale, and the loop needs no special cases.
  struct Case {
    const char* what;
    std::function<void(ListView&, Pack&, ProgressMap&, ThemeId&, uint8_t&, float&)> change;
    bool redraws;
  };
  // The play time starts at 1000 ms. 61000 falls in minute 1, so the shown text differs and the
  // page is drawn again; 59999 is still minute 0 and must hit.
  const Case cases[] = {
      {"tab", [](ListView& v, Pack&, ProgressMap&, ThemeId&, uint8_t&, float&) { v.tab = Tab::Locked; }, true},
      {"page", [](ListView& v, Pack&, ProgressMap&, ThemeId&, uint8_t&, float&) { v.page = 1; }, true},
      {"language", [](ListView&, Pack&, ProgressMap&, ThemeId&, uint8_t& l, float&) { l = 1; }, true},
      {"scale", [](ListView&, Pack&, ProgressMap&, ThemeId&, uint8_t&, float& s) { s = 0.3f; }, true},
      {"theme", [](ListView&, Pack&, ProgressMap&, ThemeId& t, uint8_t&, float&) { t = ThemeId::xbox; }, true},
      {"show hidden", [](ListView& v, Pack&, ProgressMap&, ThemeId&, uint8_t&, float&) { v.show_hidden = true; }, true},
      {"hint", [](ListView& v, Pack&, ProgressMap&, ThemeId&, uint8_t&, float&) { v.hint = Hint::Xbox; }, true},
      {"list key", [](ListView& v, Pack&, ProgressMap&, ThemeId&, uint8_t&, float&) { v.list_key_text = "F10"; }, true},
      {"play time minute",
       [](ListView& v, Pack&, ProgressMap&, ThemeId&, uint8_t&, float&) { v.play_time = uint64_t{61000}; }, true},
      {"percent", [](ListView&, Pack&, ProgressMap& p, ThemeId&, uint8_t&, float&) { p[30].percent = 41; }, true},
      {"unlock", [](ListView&, Pack&, ProgressMap& p, ThemeId&, uint8_t&, float&) { p[30].unlocked_unix = 7; }, true},
      {"entry outside the pack",
       [](ListView&, Pack&, ProgressMap& p, ThemeId&, uint8_t&, float&) { p[4000] = {1, 0}; }, true},
      {"pack name", [](ListView&, Pack& k, ProgressMap&, ThemeId&, uint8_t&, float&) { k.name = "Other"; }, true},
      {"an entry's name",
       [](ListView&, Pack& k, ProgressMap&, ThemeId&, uint8_t&, float&) { k.names[40].name = "Renamed"; }, true},
      {"hidden set", [](ListView&, Pack& k, ProgressMap&, ThemeId&, uint8_t&, float&) { k.hidden.insert(40); }, true},
      {"the clock", [](ListView& v, Pack&, ProgressMap&, ThemeId&, uint8_t&, float&) { v.shown_for = 99; }, false},
      {"change instants",
       [](ListView& v, Pack&, ProgressMap&, ThemeId&, uint8_t&, float&) {
         v.changed_at = 3;
         v.tab_changed_at = 3;
       },
       false},
      {"previous tab", [](ListView& v, Pack&, ProgressMap&, ThemeId&, uint8_t&, float&) { v.previous_tab = 2; }, false},
      {"play time within its minute",
       [](ListView& v, Pack&, ProgressMap&, ThemeId&, uint8_t&, float&) { v.play_time = uint64_t{59999}; }, false},
      {"row (the own page marks none)",
       [](ListView& v, Pack&, ProgressMap&, ThemeId&, uint8_t&, float&) { v.row = 4; }, false},
      {"completion data off its tab",
       [](ListView& v, Pack&, ProgressMap&, ThemeId&, uint8_t&, float&) { v.completion.percent = 12.5f; }, false},
      {"settings off their tab",
       [](ListView& v, Pack&, ProgressMap&, ThemeId&, uint8_t&, float&) { v.settings.note = "x"; }, false},
  };
  for (const Case& c : cases) {
    forget_kept_page();
    ListView v = settled_view(Tab::All);
    v.play_time = uint64_t{1000};
    // The pack and progress are copied because the changes edit them in place. Working on the
    // fixture's members would carry one case's rename or extra entry into the cases after it.
    Pack p = pack;
    ProgressMap prog = progress;
    ThemeId theme = ThemeId::own;
    uint8_t language = 0;
    float scale = kScale;
    render_list_view(theme, language, scale, p, prog, icons, v);
    c.change(v, p, prog, theme, language, scale);
    render_list_view(theme, language, scale, p, prog, icons, v);
    // The first render after forgetting the page accounts for one draw. A second one appears only
    // if the change reached the key.
    EXPECT_EQ(draws(), c.redraws ? 2u : 1u) << c.what;
  }

  // The tab-only data counts on its own tab.
  for (Tab tab : {Tab::Settings, Tab::Hundred}) {
    // The counterpart of the table's last two rows: the same kind of edit that hits on All has to
    // miss on the tab that shows it. Leaving either half out would let a key pass that takes in
    // this data everywhere, or nowhere.
    forget_kept_page();
    ListView v = settled_view(tab);
    render(v);
    if (tab == Tab::Settings) v.settings.note = "Press again";
    else v.completion.percent = 57.34f;
    render(v);
    EXPECT_EQ(draws(), 2u) << static_cast<int>(tab);
  }
}

// Counts the members of an aggregate: the braced list grows until it no longer initialises one.
struct AnyField {
  // Converts to whatever type the member in its place has, so the probe fits strings, vectors and
  // nested structs alike. It has no body because it is only named inside a requires expression,
  // which is never evaluated.
  template <class U>
  operator U() const;
};
// A holds the initialisers accepted so far. For a struct of four members the probes with one to
// four values compile and each adds an AnyField to A; the fifth does not compile, and the size of
// A, 4, is the answer. A nested struct takes a single AnyField and so counts as one member,
// whatever it holds.
template <class T, class... A>
constexpr size_t field_count() {
  if constexpr (requires { T{A{}..., AnyField{}}; }) {
    return field_count<T, A..., AnyField>();
  } else {
    return sizeof...(A);
  }
}

// Field by field, what the view hands the pages: each drawn field misses the kept page's key where
// its page draws it, each time or moving field does not. A field added to the view without a line
// here fails the count below, so the next drawn field cannot be forgotten in the key unnoticed.
TEST(ListPageKey, EachFieldOfTheViewMissesWhereItIsDrawn) {
  // Because a nested struct counts as one member, a field added to Goal or PlayTime leaves the
  // count of ListView unchanged. That is why each nested type has its own assertion. The counts
  // only stop the build; the matching row in the table still has to be written by hand.
  static_assert(field_count<ListView>() == 15, "a new ListView field: add it to list_page_key and to this table");
  static_assert(field_count<SettingsView>() == 3, "a new SettingsView field: add it to list_page_key and here");
  static_assert(field_count<SettingsViewRow>() == 4, "a new SettingsViewRow field: add it to list_page_key and here");
  static_assert(field_count<HundredView>() == 6, "a new HundredView field: add it to list_page_key and here");
  static_assert(field_count<PlayTime>() == 4, "a new PlayTime field: add it to list_page_key and here");
  static_assert(field_count<Goal>() == 8, "a new Goal field: add it to list_page_key and here");
  // A plain function pointer is enough here: the lambdas capture nothing and touch only the view,
  // while theme and tab are given as data.
  struct Case {
    const char* what;
    Tab tab;
    ThemeId theme;
    void (*change)(ListView&);
    bool misses;
  };
  // Times are compared by whole minutes. The total starts at 60000, minute 1: 120000 is minute 2
  // and misses, 119999 is still minute 1 and does not. Some fields appear twice with opposite
  // results, such as row and souvenirs, since whether they count depends on the theme or tab that
  // draws them.
  const Case cases[] = {
      {"tab", Tab::All, ThemeId::own, [](ListView& v) { v.tab = Tab::Locked; }, true},
      {"previous tab", Tab::All, ThemeId::own, [](ListView& v) { v.previous_tab = 3; }, false},
      {"shown for", Tab::All, ThemeId::own, [](ListView& v) { v.shown_for = 20; }, false},
      {"changed at", Tab::All, ThemeId::own, [](ListView& v) { v.changed_at = 4; }, false},
      {"tab changed at", Tab::All, ThemeId::own, [](ListView& v) { v.tab_changed_at = 4; }, false},
      {"page", Tab::All, ThemeId::own, [](ListView& v) { v.page = 2; }, true},
      {"row on a console page", Tab::All, ThemeId::xbox, [](ListView& v) { v.row = 3; }, true},
      {"row on the own page", Tab::All, ThemeId::own, [](ListView& v) { v.row = 3; }, false},
      {"show hidden", Tab::All, ThemeId::own, [](ListView& v) { v.show_hidden = true; }, true},
      {"hint", Tab::All, ThemeId::own, [](ListView& v) { v.hint = Hint::PlayStation; }, true},
      {"list key text", Tab::All, ThemeId::own, [](ListView& v) { v.list_key_text = "F12"; }, true},
      {"play time appears", Tab::All, ThemeId::own, [](ListView& v) { v.play_time.reset(); }, true},
      {"play time minute", Tab::All, ThemeId::own, [](ListView& v) { *v.play_time += 60000; }, true},
      {"previous selection", Tab::Settings, ThemeId::own, [](ListView& v) { v.previous_selection = 5; }, false},
      {"settings row label", Tab::Settings, ThemeId::own, [](ListView& v) { v.settings.rows[2].label = "x"; }, true},
      {"settings row value", Tab::Settings, ThemeId::own, [](ListView& v) { v.settings.rows[2].value = "x"; }, true},
      {"settings row action", Tab::Settings, ThemeId::own, [](ListView& v) { v.settings.rows[2].action = true; }, true},
      {"settings switch", Tab::Settings, ThemeId::own, [](ListView& v) { v.settings.rows[5].switch_on = false; }, true},
      {"settings row count", Tab::Settings, ThemeId::own, [](ListView& v) { v.settings.rows.pop_back(); }, true},
      {"settings selection", Tab::Settings, ThemeId::own, [](ListView& v) { v.settings.sel = 4; }, true},
      {"settings note", Tab::Settings, ThemeId::own, [](ListView& v) { v.settings.note = "note"; }, true},
      {"settings off their tab", Tab::All, ThemeId::own, [](ListView& v) { v.settings.note = "note"; }, false},
      {"total time", Tab::Hundred, ThemeId::xbox, [](ListView& v) { v.completion.time.total = 120000; }, true},
      {"Jason's time", Tab::Hundred, ThemeId::xbox, [](ListView& v) { v.completion.time.jason = 120000; }, true},
      {"Lucia's time", Tab::Hundred, ThemeId::xbox, [](ListView& v) { v.completion.time.lucia = 120000; }, true},
      {"time together", Tab::Hundred, ThemeId::xbox, [](ListView& v) { v.completion.time.together = 120000; }, true},
      {"a time within its minute", Tab::Hundred, ThemeId::xbox, [](ListView& v) { v.completion.time.total = 119999; },
       false},
      {"share", Tab::Hundred, ThemeId::xbox, [](ListView& v) { v.completion.percent = 40.0f; }, true},
      {"live", Tab::Hundred, ThemeId::xbox, [](ListView& v) { v.completion.live = true; }, true},
      {"save", Tab::Hundred, ThemeId::xbox, [](ListView& v) { v.completion.save = "Other"; }, true},
      {"when", Tab::Hundred, ThemeId::xbox, [](ListView& v) { v.completion.when = "today"; }, true},
      {"goal id", Tab::Hundred, ThemeId::xbox, [](ListView& v) { v.completion.goals[0].id = 9; }, true},
      {"goal group", Tab::Hundred, ThemeId::xbox, [](ListView& v) { v.completion.goals[0].group = 2; }, true},
      {"goal name", Tab::Hundred, ThemeId::xbox, [](ListView& v) { v.completion.goals[0].name = "y"; }, true},
      {"goal have", Tab::Hundred, ThemeId::xbox, [](ListView& v) { v.completion.goals[0].have.reset(); }, true},
      {"goal need", Tab::Hundred, ThemeId::xbox, [](ListView& v) { v.completion.goals[0].need = 7; }, true},
      {"goal at least", Tab::Hundred, ThemeId::xbox, [](ListView& v) { v.completion.goals[0].at_least = true; }, true},
      {"goal money", Tab::Hundred, ThemeId::xbox, [](ListView& v) { v.completion.goals[0].money = true; }, true},
      {"goal weight", Tab::Hundred, ThemeId::xbox, [](ListView& v) { v.completion.goals[0].weight = 3; }, true},
      {"goal count", Tab::Hundred, ThemeId::xbox, [](ListView& v) { v.completion.goals.pop_back(); }, true},
      {"completion off its tab", Tab::All, ThemeId::xbox, [](ListView& v) { v.completion.live = true; }, false},
      {"souvenirs on a console page", Tab::Unlocked, ThemeId::xbox, [](ListView& v) { ++v.souvenirs; }, true},
      {"souvenirs on the own page's strip", Tab::All, ThemeId::own, [](ListView& v) { ++v.souvenirs; }, true},
      {"souvenirs on an own page without the strip", Tab::Unlocked, ThemeId::own, [](ListView& v) { ++v.souvenirs; },
       false},
  };
  const Pack pack = list_test::numbered_pack(20);
  const ProgressMap progress = {{3, {100, 1000}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListView v = list_test::settled_view(c.tab);
    // Has to hold a value before the change runs: one row resets it and another adds a minute
    // through the dereferenced optional, which would be undefined on an empty one.
    v.play_time = uint64_t{3600000};
    Settings st;
    // The rows come from default settings, and the table leans on their content: row 2 must not be
    // an action yet, and the switch of row 5 must not already be off. If a default changes so that
    // an edit alters nothing, that case fails although the key is right.
    v.settings.rows = settings_rows(st, 0, Hint::Keys);
    v.settings.sel = 1;
    v.completion.time.total = 60000;
    v.completion.percent = 20.0f;
    v.completion.save = "Save";
    v.completion.when = "1 Jan";
    // Each starting value differs from what the table writes, such as need 5 against 7 or weight 1
    // against 3. The first goal's have is filled, so that resetting it is a real change.
    v.completion.goals = {Goal{1, 0, "x", 2, 5, false, false, 1}, Goal{2, 1, "z", 1, 1, false, false, 1}};
    // The key is computed directly and nothing is drawn. Pack, progress, theme, language and scale
    // are the same in both calls, so a difference can only come from the view.
    const uint64_t before = list_page_key(c.theme, 0, 1.0f, pack, progress, v);
    c.change(v);
    EXPECT_EQ(list_page_key(c.theme, 0, 1.0f, pack, progress, v) != before, c.misses);
  }
}

TEST_F(ListCacheTest, ASlideRedrawsOnlyTheTabBandOverTheKeptPage) {
  ListView v = settled_view(Tab::Locked);
  v.previous_tab = 0;
  v.changed_at = v.tab_changed_at = 1.0f;
  v.shown_for = 1.0f;  // the switch itself: the indicator still at All
  const ListFrame start = render(v);
  const Canvas kept = kept_page().page;
  const PixelBox band = kept_page().parts.band;
  ASSERT_FALSE(band.empty());
  ASSERT_FALSE(start.canvas.patches.empty());
  // A patch's index counts pixels row by row, so the band's rows cover the range from y × width up
  // to, but not including, (y + h) × width. One patch outside it would mean the slide touches more
  // than the band.
  const size_t first = static_cast<size_t>(band.y) * kept.width, end = first + static_cast<size_t>(band.h) * kept.width;
  for (const Patch& p : start.canvas.patches) {
    ASSERT_GE(p.index, first);
    ASSERT_LT(p.index, end);
  }
  EXPECT_TRUE(start.animating);

  // The composed band shows the indicator at All; the kept page has it settled at Locked.
  const TabBarLayout l = tab_bar_layout(0, kept_page().parts.counts, 42, 130, 1050, TabStyle::Pill, kScale);
  // The layout above is given the bar's place on the page and the same scale, so its x, y and h
  // are device pixels that index straight into the composed picture.
  std::vector<Pixel> shown;
  // Works on a copy without the opening's transform, because a shift or fade would move or tint
  // the pixels sampled at layout positions. The patches stay in and are composed over the page.
  Canvas plain = start.canvas;
  plain.transform.reset();
  compose_pixels(plain, shown);
  const auto at = [&](const std::vector<Pixel>& px, float x) {
    return straight(px[static_cast<size_t>(x) + static_cast<size_t>(l.y + l.h / 2) * kept.width]);
  };
  const ThemePalette pal = theme_palette(ThemeId::own);
  std::vector<Pixel> kept_px(kept.data(), kept.data() + kept.pixel_count());
  // Two pixels in from the box's left edge is still inside the padding, 15 × 0.25 = 3.75 pixels,
  // so the sample meets the indicator's colour and no letter.
  EXPECT_TRUE(near(at(shown, l.x[0] + 2), pal.accent, 0.08f));
  EXPECT_FALSE(near(at(shown, l.x[2] + l.w[2] / 2), pal.accent, 0.08f));
  EXPECT_TRUE(near(at(kept_px, l.x[2] + 2), pal.accent, 0.08f));

  // Later frames of the slide reuse the page; after it nothing is added at all.
  v.shown_for = 1.1f;
  const ListFrame mid = render(v);
  EXPECT_EQ(draws(), 1u);
  EXPECT_FALSE(mid.canvas.patches.empty());
  // 0.4 s after the switch, past the slide's 0.28 s. The frame before, at 0.1 s, was still inside
  // it and needed patches.
  v.shown_for = 1.4f;
  const ListFrame done = render(v);
  EXPECT_EQ(draws(), 1u);
  EXPECT_TRUE(done.canvas.patches.empty());
  EXPECT_FALSE(done.animating);
}

TEST_F(ListCacheTest, AMissHandsTheOldPixelArrayBackToTheNextPage) {
  ListFrame a = render(settled_view(Tab::All));
  // Kept only to compare addresses; it is not read through after the frame is dropped.
  const Pixel* first = a.canvas.data();
  // The frame shares its pixels with the kept page. While it is alive the array is still in use
  // and cannot be drawn over, so the next page would need a new one and the address check would
  // fail.
  a = ListFrame{};  // the runtime has pushed and dropped it
  progress[30].percent = 60;
  const ListFrame b = render(settled_view(Tab::All));
  EXPECT_EQ(draws(), 2u);
  EXPECT_EQ(b.canvas.data(), first);
}

TEST_F(ListCacheTest, APageChangeRisesOutOfThePagesShownBeforeAndOnlyWithinItsMotion) {
  ListView v = settled_view(Tab::All);
  v.shown_for = 5.0f;
  // Holds on to the array of page 0, so that the picture the next page rises out of can be
  // recognised as this very one and not an equal copy.
  const PixelArray before = render(v).canvas.pixels;
  v.page = 1;
  v.changed_at = 5.0f;
  v.shown_for = 5.1f;
  const ListFrame rising = render(v);
  ASSERT_TRUE(rising.canvas.reveal.has_value());
  // Eight steps of 84 units span 672, about the 670 units that the single cell of the Settings tab
  // covers further down.
  EXPECT_EQ(rising.canvas.reveal->progress.size(), 8u);
  EXPECT_FLOAT_EQ(rising.canvas.reveal->y0, 174 * kScale);
  EXPECT_FLOAT_EQ(rising.canvas.reveal->row_pitch, 84 * kScale);
  ASSERT_TRUE(rising.canvas.previous.has_value());
  EXPECT_TRUE(rising.canvas.previous->same_as(before));
  EXPECT_TRUE(rising.animating);

  v.shown_for = 5.5f;
  const ListFrame settled = render(v);
  // Two draws in all, one for each page: the frame at 5.5 s reuses the page drawn at 5.1 s and
  // only leaves out the motion.
  EXPECT_EQ(draws(), 2u);
  EXPECT_FALSE(settled.canvas.reveal || settled.canvas.previous);
  EXPECT_FALSE(kept_page().from.has_value()) << "the old picture is let go once the motion is over";

  // Into the Settings tab: one cell over the body.
  v.tab = Tab::Settings;
  v.previous_tab = 0;
  v.changed_at = v.tab_changed_at = 6.0f;
  v.shown_for = 6.05f;
  const ListFrame settings = render(v);
  ASSERT_TRUE(settings.canvas.reveal.has_value());
  EXPECT_EQ(settings.canvas.reveal->progress.size(), 1u);
  EXPECT_FLOAT_EQ(settings.canvas.reveal->cell_h, 670 * kScale);

  // Opened again: nothing to rise out of, whatever changed.
  ListView reopened = settled_view(Tab::Unlocked);
  // The kept page still shows Settings, so this render is a miss like the ones before it. Only the
  // clock, back near zero, tells that the list was opened anew and that the old picture must not
  // show through.
  reopened.shown_for = 0.05f;
  const ListFrame fresh = render(reopened);
  EXPECT_FALSE(fresh.canvas.reveal || fresh.canvas.previous);
}

TEST_F(ListCacheTest, TheOpeningFadesInAndRisesFourteenPixels) {
  // The values for alpha and offset are read only where a transform is expected; in the other rows
  // they merely state the resting position.
  struct Case {
    float shown_for;
    bool transform;
    float alpha;
    float offset;
    bool animating;
  };
  // At 0.1 s a third of the 0.3 s fade has passed, leaving (2/3)³ ≈ 0.296 of the way. The offset
  // is a whole number of pixels and does not follow the scale: it starts at 14 here although the
  // page is drawn at a quarter.
  const Case cases[] = {
      {0.0f, true, 0.0f, 14.0f, true},
      {0.1f, true, enter_ease(1.0f / 3.0f), 4.0f, true},  // round(0.296 × 14)
      {0.3f, false, 1.0f, 0.0f, true},                     // still inside the 0.38 s of the opening change
      {0.4f, false, 1.0f, 0.0f, false},
  };
  for (const Case& c : cases) {
    ListView v = settled_view(Tab::All);
    v.shown_for = c.shown_for;
    const ListFrame f = render(v);
    // Stops the test on a mismatch, because the checks below dereference the optional.
    ASSERT_EQ(f.canvas.transform.has_value(), c.transform) << c.shown_for;
    if (c.transform) {
      EXPECT_FLOAT_EQ(f.canvas.transform->alpha, c.alpha) << c.shown_for;
      EXPECT_FLOAT_EQ(f.canvas.transform->offset_y, c.offset) << c.shown_for;
      EXPECT_FLOAT_EQ(f.canvas.transform->offset_x, 0.0f);
      EXPECT_FLOAT_EQ(f.canvas.transform->scale, 1.0f);
    }
    EXPECT_EQ(f.animating, c.animating) << c.shown_for;
  }
}

TEST_F(ListCacheTest, TheSettingsHighlightMovesOverTheKeptRows) {
  ListView v = settled_view(Tab::Settings);
  v.settings.rows = settings_rows(Settings{}, 0, Hint::Keys);
  v.settings.sel = 6;
  v.previous_selection = 1;
  v.changed_at = 2.0f;
  v.shown_for = 2.05f;
  // Dividing a patch's index by the width gives its row, and the first patch stands for the top of
  // the highlight. Without patches the result is SIZE_MAX, which no real row can equal.
  const auto first_row = [](const ListFrame& f) {
    return f.canvas.patches.empty() ? SIZE_MAX : f.canvas.patches.front().index / f.canvas.width;
  };
  const ListFrame moving = render(v);
  ASSERT_FALSE(moving.canvas.patches.empty());
  EXPECT_TRUE(moving.animating);
  v.shown_for = 3.0f;
  const ListFrame still = render(v);
  EXPECT_EQ(draws(), 1u);
  // The selection goes down from row 1 to row 6, so 0.05 s into the move the highlight is still
  // higher up than at rest. Both frames come from one draw, since the highlight is laid over the
  // kept rows.
  EXPECT_GT(first_row(still), first_row(moving));
  EXPECT_FALSE(still.animating);

  // Right after switching to the tab the highlight stands at the selection.
  v.tab_changed_at = v.changed_at;
  // The tab switch now carries the same instant as the selection change. At this time the
  // highlight was under way before; now previous_selection is ignored and it has to be at its
  // final row at once.
  v.shown_for = 2.05f;
  EXPECT_EQ(first_row(render(v)), first_row(still));
}

}  // namespace
}  // namespace ach
