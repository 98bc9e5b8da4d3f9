// The own theme's page: which entries land in which slot, the strip, the masked tile, the tile's
// picture rules, the progress bar and the subtitle.
#include "ui/own_page.h"

#include <numeric>

#include "lang/lang.h"
#include "list_test_fixture.h"

namespace ach {
namespace {

using namespace list_test;

class OwnPageTest : public ListPageTest {
 protected:
  // 54 entries; 5, 9 and 20 unlocked, 5 the most recent.
  Pack pack = numbered_pack(54);
  ProgressMap progress = {{5, {100, 3000000}}, {9, {100, 2000000}}, {20, {100, 1000000}}};

  std::vector<uint32_t> asked_for(const ListView& view, const ProgressMap& prog, uint32_t* shown_page = nullptr) {
    RecordingIcons icons;
    PageParts parts;
    draw_own_page(0, 0.25f, pack, prog, icons, view, parts);
    if (shown_page) *shown_page = parts.shown_page;
    return icons.asked;
  }
  static std::vector<uint32_t> range(uint32_t first, uint32_t last) {
    std::vector<uint32_t> v(last - first + 1);
    std::iota(v.begin(), v.end(), first);
    return v;
  }
  static std::vector<uint32_t> join(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

TEST_F(OwnPageTest, PagingFillsSixteenSlotsWithTheStripTakingTheFirstRowOfAll) {
  EXPECT_EQ(own_paging(54, Tab::All, 3, 0).pages, 4u);  // (54 + 2 − 1) div 16 + 1
  EXPECT_EQ(own_paging(54, Tab::Locked, 3, 0).pages, 4u);
  EXPECT_EQ(own_paging(32, Tab::Locked, 0, 7).page, 1u);
  EXPECT_EQ(own_paging(0, Tab::Unlocked, 0, 3).pages, 1u);

  std::vector<uint32_t> locked_first;  // the first 16 locked ids
  for (uint32_t id = 1; locked_first.size() < 16; ++id) {
    if (!progress.count(id)) locked_first.push_back(id);
  }
  struct Case {
    const char* what;
    Tab tab;
    uint32_t page;
    bool nothing_unlocked;
    std::vector<uint32_t> want;  // icons asked for, strip first, then slots in order
    uint32_t shown_page;
  };
  const Case cases[] = {
      {"All page 1: strip (most recent first) and 14 entries", Tab::All, 0, false, join({5, 9, 20}, range(1, 14)), 0},
      {"All last page: 8 entries", Tab::All, 3, false, range(47, 54), 3},
      {"a page past the last shows the last", Tab::All, 40, false, range(47, 54), 3},
      {"nothing unlocked: no strip", Tab::All, 0, true, range(1, 16), 0},
      {"Unlocked: most recent first, no strip", Tab::Unlocked, 0, false, {5, 9, 20}, 0},
      {"Unlocked with nothing unlocked: empty", Tab::Unlocked, 0, true, {}, 0},
      {"Locked", Tab::Locked, 0, false, locked_first, 0},
      {"Hundred draws no entries", Tab::Hundred, 0, false, {}, 0},
  };
  for (const Case& c : cases) {
    uint32_t shown = 99;
    EXPECT_EQ(asked_for(settled_view(c.tab, c.page), c.nothing_unlocked ? ProgressMap{} : progress, &shown), c.want)
        << c.what;
    if (is_list_tab(c.tab)) {
      EXPECT_EQ(shown, c.shown_page) << c.what;
    }
  }
}

TEST_F(OwnPageTest, ProgressIdsOutsideThePackComeLastNamedByTheirId) {
  progress[4000] = {30, 0};
  const std::vector<uint32_t> asked = asked_for(settled_view(Tab::Locked, 3), progress);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), 4000u);
  EXPECT_EQ(entry_text(0, pack, progress, 4000, false).name, "Achievement 4000");
}

TEST_F(OwnPageTest, MaskedTileShowsAPadlockNoPictureAndNoProgress) {
  Pack one = numbered_pack(1);
  one.hidden = {1};
  const ProgressMap half = {{1, {50, 0}}};
  RecordingIcons icons;
  icons.images[1] = solid_image(255, 0, 0);
  PageParts parts;
  const Canvas c = draw_own_page(0, 1.0f, one, half, icons, settled_view(Tab::Locked), parts);
  EXPECT_TRUE(icons.asked.empty()) << "a masked entry's picture is never asked for";
  // Icon box (53, 183, 56) around (81, 211): box fill, padlock body, keyhole.
  EXPECT_TRUE(near(colour_at(c, 60, 200), rgb8(58, 55, 70)));
  EXPECT_TRUE(near(colour_at(c, 75, 222), rgb8(109, 105, 124)));
  EXPECT_TRUE(near(colour_at(c, 81, 215), rgb8(30, 28, 38), 0.06f));
  // No bar under the text column (y + 62) although the entry is half way.
  EXPECT_FALSE(near(colour_at(c, 200, 238), rgb8(58, 55, 70), 0.03f));

  // Shown hidden: the real picture, greyed while locked, and its bar.
  ListView shown = settled_view(Tab::Locked);
  shown.show_hidden = true;
  forget_kept_page();
  RecordingIcons again;
  again.images[1] = solid_image(255, 0, 0);
  const Canvas d = draw_own_page(0, 1.0f, one, half, again, shown, parts);
  EXPECT_EQ(again.asked, std::vector<uint32_t>{1});
  const Rgba grey = colour_at(d, 81, 211);
  EXPECT_NEAR(grey.r, 0.2714f, 0.01f);  // pure red greyed
  EXPECT_NEAR(grey.g, 0.1892f, 0.01f);
  EXPECT_TRUE(near(colour_at(d, 400, 238), rgb8(58, 55, 70), 0.03f)) << "track";
}

TEST_F(OwnPageTest, UnlockedTileHasGoldFrameAndBadgeAndAMissingOrDamagedPictureShowsTheStar) {
  Pack two = numbered_pack(2);
  const ProgressMap prog = {{1, {100, 1700000000}}};
  RecordingIcons icons;
  icons.images[1] = solid_image(0, 0, 255);
  Image broken;  // sides that its pixels do not fill
  broken.width = broken.height = 64;
  icons.images[2] = broken;
  PageParts parts;
  const Canvas c = draw_own_page(0, 1.0f, two, prog, icons, settled_view(Tab::All), parts);
  // Slot 2 (the strip takes 0 and 1): tile at (42, 258). The frame shows 1.5 px around the picture.
  const float x = 42, y = 258;
  const Rgba frame = colour_at(c, x + 9.5f, y + 30);
  EXPECT_GT(frame.r, 0.8f);
  EXPECT_LT(frame.b, 0.45f);
  EXPECT_TRUE(near(colour_at(c, x + 30, y + 30), rgb8(0, 0, 255))) << "not greyed";
  EXPECT_GT(colour_at(c, x + 64, y + 69).r, 0.8f) << "badge disc";
  EXPECT_TRUE(near(colour_at(c, x + 64 - 1, y + 62 + 3.4f), rgb8(26, 23, 32), 0.08f)) << "check mark";
  // Slot 3: the damaged picture is not drawn; the locked star emblem stands in (outer ring grey).
  const float x2 = 572;
  EXPECT_TRUE(near(colour_at(c, x2 + 39 - 25.5f, y + 37), rgb8(58, 55, 70), 0.03f));
  EXPECT_TRUE(near(colour_at(c, x2 + 39, y + 37), rgb8(109, 105, 124), 0.03f)) << "star";
}

TEST_F(OwnPageTest, ProgressBarFollowsThePercentAndStaysInsideItsTrack) {
  Pack one = numbered_pack(1);
  const float tx = 42 + 81, row = 174 + 64;
  struct Case {
    uint8_t percent;
    float fill;
  };
  for (const Case& k : {Case{1, 4.23f}, Case{50, 211.5f}, Case{100, 423.0f}, Case{255, 423.0f}}) {
    SCOPED_TRACE(static_cast<int>(k.percent));
    RecordingIcons icons;
    PageParts parts;
    const Canvas c = draw_own_page(0, 1.0f, one, {{1, {k.percent, 0}}}, icons, settled_view(Tab::Locked), parts);
    const Rgba end = colour_at(c, tx + k.fill - 1.5f, row);
    EXPECT_GT(end.r, 0.8f);
    EXPECT_LT(end.b, 0.45f);
    if (k.fill < 420) {
      EXPECT_TRUE(near(colour_at(c, tx + k.fill + 2.5f, row), rgb8(58, 55, 70), 0.03f));
    }
    EXPECT_LT(colour_at(c, tx + 425.5f, row).r, 0.3f) << "nothing past the track";
  }
}

TEST_F(OwnPageTest, SubtitleJoinsCountsPackAndPlayTime) {
  Pack named = numbered_pack(3);
  Pack nameless = numbered_pack(3);
  nameless.name.clear();
  Pack folder = nameless;
  folder.folder = std::filesystem::path("pack");
  const ListCounts c{54, 12};
  const std::string dot = "  \u00B7  ";
  EXPECT_EQ(own_subtitle(0, named, c, std::nullopt), "12 of 54" + dot + "Test pack");
  EXPECT_EQ(own_subtitle(0, nameless, c, std::nullopt),
            "12 of 54" + dot + std::string(texts(0).no_names));
  EXPECT_EQ(own_subtitle(0, folder, c, std::nullopt), "12 of 54");
  EXPECT_EQ(own_subtitle(0, folder, c, uint64_t{5} * 3600000 + 7 * 60000 + 59999),
            "12 of 54" + dot + "Time played: 5 h 07 min");
  EXPECT_EQ(own_subtitle(1, folder, c, uint64_t{125} * 60000),
            "12 \u0438\u0437 54" + dot + std::string(texts(1).time_played) + " 2 \u0447 05 \u043C\u0438\u043D");
}

// What the page writes: tab labels with their counts, the share, the page text, each tile state's
// status (none for a plain locked or a masked entry), the strip's dates and the empty tab.
TEST_F(OwnPageTest, TextsOfTabsShareStatusesPagesAndTheEmptyTab) {
  // Seven entries: 1 and 6 unlocked at known times, 2 at an unknown one; 3 under way; 5 hidden and
  // under way; 4 and 7 untouched. 3 of 7 gives 42.86 %, shown as 42 %.
  Pack seven = numbered_pack(7);
  seven.hidden = {5};
  const uint64_t first = 1797800000, second = first - 86400 * 4;
  const ProgressMap prog = {{1, {100, first}}, {2, {100, 1}}, {3, {40, 0}}, {5, {30, 0}}, {6, {100, second}}};
  const std::string d1 = format_unlock_date(0, first), d6 = format_unlock_date(0, second);
  struct Case {
    const char* what;
    ListView view;
    bool nothing_unlocked;
    std::vector<std::string> shown, not_shown;
  };
  const Case cases[] = {
      {"All",
       settled_view(Tab::All),
       false,
       {"All  7", "Unlocked  3", "Locked  4", "100%", "Settings", "42%", "Page 1 / 1", "Recently unlocked", d1, d6,
        "40%", "Hidden achievement", "Keep playing to reveal it"},
       {"Locked", "30%", "43%", format_unlock_date(0, 1), "Nothing here yet"}},
      {"a page past the last", settled_view(Tab::Locked, 9), false, {"Page 1 / 1", "40%"}, {"Page 10 / 1"}},
      {"nothing unlocked",
       settled_view(Tab::Unlocked),
       true,
       {"Unlocked  0", "Locked  7", "0%", "Nothing here yet", "Page 1 / 1"},
       {"Recently unlocked", "Name 1"}},
      {"the 100% tab has no page text", settled_view(Tab::Hundred), false, {"42%"}, {"Page 1 / 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingGlyphs glyphs;
    set_glyph_source(&glyphs);
    clear_text_caches();
    RecordingIcons icons;
    PageParts parts;
    draw_own_page(0, 1.0f, seven, c.nothing_unlocked ? ProgressMap{} : prog, icons, c.view, parts);
    for (const std::string& t : c.shown) EXPECT_TRUE(glyphs.has(t)) << "missing: " << t;
    for (const std::string& t : c.not_shown) EXPECT_FALSE(glyphs.has(t)) << "drawn: " << t;
    set_glyph_source(&fixed_glyph_source());
  }
}

// The name sits at y + 12 over a description, is centred (y + 24) without one, and rises 6 more
// when a progress bar runs under the column; the status box follows it.
TEST_F(OwnPageTest, NameAndStatusRowFollowTheDescriptionAndTheBar) {
  struct Case {
    const char* what;
    bool described;
    uint8_t percent;
    float name_y;  // design units from the tile's top
  };
  const Case cases[] = {
      {"described", true, 0, 12},
      {"no description", false, 0, 24},
      {"described, under way", true, 40, 6},
      {"no description, under way", false, 40, 18},
  };
  // The first fully inked row of the name's first letter and of the status's last character.
  const auto first_ink_row = [](const Canvas& c, float x, Rgba colour) {
    for (uint32_t y = 174; y < 174 + 74; ++y) {
      if (near(colour_at(c, x, static_cast<float>(y)), colour, 0.03f)) return static_cast<int>(y);
    }
    return -1;
  };
  int reference = -1, status_reference = -1;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Pack one = numbered_pack(1);
    if (!k.described) one.names[1].description.clear();
    RecordingIcons icons;
    PageParts parts;
    const Canvas c =
        draw_own_page(0, 1.0f, one, {{1, {k.percent, 0}}}, icons, settled_view(Tab::Locked), parts);
    // Tile 0 at (42, 174): the name starts at x + 81, a status ends at x + 508.
    const int name_row = first_ink_row(c, 42 + 81 + 3, rgb8(245, 243, 250));
    ASSERT_GE(name_row, 0);
    if (reference < 0) reference = name_row - 12;
    EXPECT_EQ(name_row - reference, static_cast<int>(k.name_y));
    if (k.percent) {
      const int status_row = first_ink_row(c, 42 + 508 - 6, rgb8(166, 162, 181));
      ASSERT_GE(status_row, 0);
      if (status_reference < 0) status_reference = status_row - name_row;
      EXPECT_EQ(status_row - name_row, status_reference) << "the status box moves with the name";
    }
  }
}

}  // namespace
}  // namespace ach
