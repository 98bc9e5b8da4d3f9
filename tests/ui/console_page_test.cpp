#include "ui/console_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "base/fmt.h"
#include "gfx/backdrop.h"
#include "gfx/frame.h"
#include "gfx/image.h"
#include "lang/lang.h"
#include "settings/settings.h"
#include "text/text.h"
#include "ui/list_frame.h"
#include "ui/settings_view.h"
#include "ui/toast.h"

#include "list_test_fixture.h"

namespace ach {
namespace {

// Icons for every id, recording which ids were asked for.
struct RecordingIcons final : ListIcons {
  Image image;
  std::set<uint32_t> asked;
  bool give = true;
  RecordingIcons() {
    image.width = image.height = 8;
    image.pixels.assign(64, rgba_unit(200, 40, 40, 255));
  }
  const Image* icon(uint32_t id) override {
    asked.insert(id);
    return give ? &image : nullptr;
  }
};

class ConsolePageTest : public ::testing::Test {
 protected:
  void SetUp() override { set_glyph_source(&fixed_glyph_source()); }
  void TearDown() override { set_glyph_source(nullptr); }

  static Pack pack_of(uint32_t n, uint32_t first = 1) {
    Pack p;
    p.name = "Test pack";
    for (uint32_t i = 0; i < n; ++i) p.ids.push_back(first + i);
    return p;
  }
  static ProgressMap unlocked(std::initializer_list<uint32_t> ids, uint64_t when = 1'790'000'000) {
    ProgressMap m;
    for (uint32_t id : ids) m[id] = AchievementProgress{100, when++};
    return m;
  }
  static Canvas page(ThemeId theme, const Pack& pack, const ProgressMap& progress, const ListView& view,
                     ListIcons& icons) {
    return theme == ThemeId::xbox ? draw_xbox_page(0, 1.0f, pack, progress, icons, view)
                                  : draw_playstation_page(0, 1.0f, pack, progress, icons, view);
  }
  static bool is(const Pixel& p, Rgba c) {
    const Pixel q = premultiply(c);
    return std::fabs(p.r - q.r) < 1e-3f && std::fabs(p.g - q.g) < 1e-3f && std::fabs(p.b - q.b) < 1e-3f &&
           std::fabs(p.a - q.a) < 1e-3f;
  }
  // The top of the first xbox row: the first pixel down column 700 in a row colour.
  static int first_xbox_row(const Canvas& c) {
    for (uint32_t y = 150; y < 400; ++y) {
      if (is(c.at(700, y), rgb8(44, 44, 46)) || is(c.at(700, y), rgb8(60, 60, 60))) return static_cast<int>(y);
    }
    return -1;
  }
  static bool same_region(const Canvas& a, const Canvas& b, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
    for (uint32_t y = y0; y < y0 + h; ++y)
      for (uint32_t x = x0; x < x0 + w; ++x)
        if (!(a.at(x, y) == b.at(x, y))) return false;
    return true;
  }
};

TEST_F(ConsolePageTest, RowsStartLowerUnderTheStrip) {
  struct Geometry {
    ThemeId theme;
    bool strip;
    float first, pitch;
  };
  const Geometry geometry[] = {{ThemeId::xbox, false, 181, 56.3f},
                               {ThemeId::xbox, true, 276, 46.8f},
                               {ThemeId::playstation, false, 179, 56.5f},
                               {ThemeId::playstation, true, 274, 47.0f}};
  for (const Geometry& g : geometry) {
    const ConsoleRows r = console_rows(g.theme, g.strip);
    EXPECT_FLOAT_EQ(r.first_y, g.first);
    EXPECT_NEAR(r.pitch, g.pitch, 1e-4f);
  }

  // Drawn: the strip (and with it the lower rows) only on All, on every page, once one is unlocked.
  struct Case {
    const char* what;
    ProgressMap progress;
    Tab tab;
    uint32_t page;
    int first_row;
  };
  const Case cases[] = {
      {"nothing unlocked", {}, Tab::All, 0, 181},
      {"one unlocked", unlocked({30}), Tab::All, 0, 276},
      {"one unlocked, a later page", unlocked({30}), Tab::All, 3, 276},
      {"one unlocked, Locked tab", unlocked({30}), Tab::Locked, 0, 181},
  };
  RecordingIcons icons;
  for (const Case& c : cases) {
    ListView v;
    v.tab = c.tab;
    v.page = c.page;
    v.row = 5;
    const Canvas canvas = page(ThemeId::xbox, pack_of(54), c.progress, v, icons);
    EXPECT_EQ(first_xbox_row(canvas), c.first_row) << c.what;
    // The first strip tile sits at (410, 197); y 234 falls between the first two rows without it.
    EXPECT_EQ(is(canvas.at(413, 234), rgb8(44, 44, 46)), c.first_row == 276) << c.what;
  }
}

// A picture of its own colour for every id, so a tile or row shows whose picture it holds.
struct ColouredIcons final : ListIcons {
  std::map<uint32_t, Image> images;
  static Rgba colour(uint32_t id) { return rgb8(static_cast<int>(30 + 9 * id), static_cast<int>(220 - 7 * id), 90); }
  const Image* icon(uint32_t id) override {
    Image& im = images[id];
    if (im.pixels.empty()) {
      const Rgba c = colour(id);
      im.width = im.height = 8;
      im.pixels.assign(64, rgba_unit(static_cast<uint8_t>(std::lround(c.r * 255)),
                                     static_cast<uint8_t>(std::lround(c.g * 255)),
                                     static_cast<uint8_t>(std::lround(c.b * 255)), 255));
    }
    return &im;
  }
};

TEST_F(ConsolePageTest, StripShowsTheNewestUnlocksFirstAtMostFive) {
  // Unlock times make the newest-first order 9, 3, 12, 1, 7, 5; 2 was unlocked at an unknown time.
  ProgressMap seven;
  const uint32_t order[] = {9, 3, 12, 1, 7, 5};
  for (size_t i = 0; i < 6; ++i) seven[order[i]] = AchievementProgress{100, 1'790'000'000ull - 1000 * i};
  seven[2] = AchievementProgress{100, 1};
  ProgressMap two;
  two[4] = AchievementProgress{100, 1'790'000'000};
  two[8] = AchievementProgress{100, 1'790'500'000};
  struct Case {
    const char* what;
    const ProgressMap* progress;
    std::vector<uint32_t> tiles;
  };
  const Case cases[] = {{"seven unlocked", &seven, {9, 3, 12, 1, 7}}, {"two unlocked", &two, {8, 4}}};
  struct Column {
    ThemeId theme;
    float x, w, icon;
  };
  const Column columns[] = {{ThemeId::xbox, 410, 970, 40}, {ThemeId::playstation, 60, 876, 38}};
  for (const Column& col : columns) {
    const Canvas bare = backdrop_canvas(col.theme == ThemeId::xbox ? kBackdropGrey : kBackdropBlue, 1.0f);
    const float w = (col.w + 8) / 5 - 8;
    for (const Case& c : cases) {
      ColouredIcons icons;
      ListView v;
      v.tab = Tab::All;
      v.page = 1;  // on every page of All
      const Canvas shown = page(col.theme, pack_of(20), *c.progress, v, icons);
      for (size_t i = 0; i < 5; ++i) {
        const float tx = col.x + static_cast<float>(i) * (w + 8);
        const Pixel centre = shown.at(static_cast<uint32_t>(tx + 8 + col.icon / 2), 227);
        if (i < c.tiles.size()) {
          EXPECT_TRUE(is(centre, ColouredIcons::colour(c.tiles[i]))) << c.what << ", tile " << i;
        } else {
          EXPECT_TRUE(same_region(shown, bare, static_cast<uint32_t>(tx + 1), 198, static_cast<uint32_t>(w - 2), 58))
              << c.what << ": no tile " << i;
        }
      }
    }
  }
}

// A strip name too long for its tile stays on one line, narrowed and then cut, so the band between
// it and the date under it stays clear: the tile reads as one with a short name there.
TEST_F(ConsolePageTest, StripNamesStayOnOneLineAboveTheDate) {
  RecordingIcons icons;
  ListView v;
  v.tab = Tab::All;
  for (ThemeId theme : {ThemeId::xbox, ThemeId::playstation}) {
    for (const char* name : {"Fashion Statement", "A Very Long Name Indeed For Such A Small Tile"}) {
      SCOPED_TRACE(name);
      Pack long_name = pack_of(3);
      long_name.names[1] = PackEntryText{name, ""};
      Pack short_name = pack_of(3);
      short_name.names[1] = PackEntryText{"Ab", ""};
      const Canvas a = page(theme, long_name, unlocked({1}), v, icons);
      const Canvas b = page(theme, short_name, unlocked({1}), v, icons);
      const float column = theme == ThemeId::xbox ? 410 : 60, icon = theme == ThemeId::xbox ? 40 : 38;
      const auto n = static_cast<uint32_t>(column + 8 + icon + 8);
      EXPECT_FALSE(same_region(a, b, n, 200, 60, 26)) << "the name is drawn";
      EXPECT_TRUE(same_region(a, b, n, 226, 100, 6)) << "nothing between the name and the date";
    }
  }
}

// The marks of a row follow its entry: the check badge for an unlocked one, the diamond for a rare
// one, and a progress bar as long as the percent (never past its track) for one under way.
TEST_F(ConsolePageTest, RowMarksFollowTheEntry) {
  ProgressMap progress;
  progress[1] = AchievementProgress{100, 1'790'000'000};
  progress[3] = AchievementProgress{25, 0};
  progress[4] = AchievementProgress{255, 0};  // beyond 100 as stored
  progress[6] = AchievementProgress{60, 0};   // rare
  progress[7] = AchievementProgress{100, 1};  // unlocked at an unknown time
  struct Row {
    uint32_t id;
    bool badge, diamond;
    uint32_t percent;  // the bar's length; 0: no bar
  };
  const Row rows[] = {{1, true, false, 0}, {2, false, false, 0}, {3, false, false, 25},
                      {4, false, false, 100}, {6, false, true, 60}, {7, true, false, 0}};
  RecordingIcons icons;
  ListView v;
  v.tab = Tab::All;
  v.row = 9;
  const Canvas xbox = page(ThemeId::xbox, pack_of(10), progress, v, icons);
  const Canvas ps = page(ThemeId::playstation, pack_of(10), progress, v, icons);
  const ConsoleRows xg = console_rows(ThemeId::xbox, true), pg = console_rows(ThemeId::playstation, true);
  for (const Row& r : rows) {
    const float k = static_cast<float>(r.id - 1);
    // xbox: rows P - 6 high, the badge at the picture's corner, the bar under the text column.
    const float y = xg.first_y + k * xg.pitch, h = xg.pitch - 6, cy = y + h / 2, t = 410 + h + 8;
    const float bx = 414 + h - 8 - 5, by = y + 4 + h - 8 - 5;
    EXPECT_EQ(is(xbox.at(static_cast<uint32_t>(bx + 2), static_cast<uint32_t>(by + 4)), rgb8(16, 131, 19)), r.badge)
        << "badge of " << r.id;
    // The diamond stands 10 units before the score's text, not at a fixed place far from it.
    const float score_w = measure_text(format("{} G", toast_score(r.id)), 15, 600);
    EXPECT_EQ(is(xbox.at(static_cast<uint32_t>(1366 - score_w - 10), static_cast<uint32_t>(cy - 8)), rgb8(103, 223, 81)),
              r.diamond)
        << "diamond of " << r.id;
    EXPECT_FALSE(is(xbox.at(1271, static_cast<uint32_t>(cy - 8)), rgb8(103, 223, 81))) << "diamond of " << r.id;
    const auto bar_y = static_cast<uint32_t>(std::ceil(y + h - 3.5f));
    const float end = t + 5.6f * static_cast<float>(r.percent);
    if (r.percent) {
      EXPECT_TRUE(is(xbox.at(static_cast<uint32_t>(end - 3), bar_y), rgb8(103, 223, 81))) << "bar of " << r.id;
      EXPECT_FALSE(is(xbox.at(static_cast<uint32_t>(end + 3), bar_y), rgb8(103, 223, 81))) << "bar of " << r.id;
    } else {
      EXPECT_TRUE(is(xbox.at(static_cast<uint32_t>(t + 20), bar_y), rgb8(44, 44, 46))) << "no bar on " << r.id;
    }
    // playstation: rows P - 4 high, a white bar of 7.2 per percent, its track up to 870.
    const float py = pg.first_y + k * pg.pitch, ph = pg.pitch - 4;
    const auto pbar_y = static_cast<uint32_t>(std::ceil(py + ph - 4));
    const float pend = 150 + 7.2f * static_cast<float>(r.percent);
    const Rgba white{1, 1, 1, 1};
    if (r.percent) {
      EXPECT_TRUE(is(ps.at(static_cast<uint32_t>(pend - 3), pbar_y), white)) << "bar of " << r.id;
      EXPECT_FALSE(is(ps.at(static_cast<uint32_t>(pend + 3), pbar_y), white)) << "bar of " << r.id;
    } else {
      EXPECT_FALSE(is(ps.at(170, pbar_y), white)) << "no bar on " << r.id;
    }
  }
}

// Texts the pages write, each compared with the same text drawn alone in its box.
TEST_F(ConsolePageTest, PageTextsStandInTheirBoxes) {
  struct Case {
    const char* what;
    ThemeId theme;
    Tab tab;
    Pack pack;
    ProgressMap progress;
    std::string text;
    float x, y, w, h, size;
    uint16_t weight;
    Rgba colour;
    int align;
  };
  const Rgba white{1, 1, 1, 1};
  const Case cases[] = {
      {"xbox summary", ThemeId::xbox, Tab::All, pack_of(54), unlocked({13, 6}), "150 / 1000 G", 60, 178, 315, 55, 35,
       600, white, kAlignLeft},
      {"xbox count", ThemeId::xbox, Tab::All, pack_of(54), unlocked({13, 6}), "2 of 54", 60, 239, 210, 40, 21, 400,
       rgb8(228, 228, 232), kAlignLeft},
      {"play time", ThemeId::xbox, Tab::Settings, pack_of(54), {}, "Time played: 41 h 07 min", 990, 118, 390, 38, 18,
       600, white, kAlignRight},
      {"play time", ThemeId::playstation, Tab::Locked, pack_of(54), {}, "Time played: 41 h 07 min", 990, 118, 390, 38,
       18, 600, white, kAlignRight},
      {"playstation share", ThemeId::playstation, Tab::Settings, pack_of(3), unlocked({1, 2}), "67%", 1240, 28, 138, 55,
       36, 400, white, kAlignRight},
      {"playstation count", ThemeId::playstation, Tab::Hundred, pack_of(3), unlocked({1, 2}), "2 of 3", 1030, 35, 220,
       45, 22, 400, rgb8(179, 184, 198), kAlignLeft},
      {"a pack without ids", ThemeId::xbox, Tab::All, Pack{}, {}, "no names: put the pack in mods\\achievements", 80, 350,
       1280, 110, 24, 400, rgb8(169, 169, 176), kAlignCentre},
      {"an empty tab of a pack with ids", ThemeId::playstation, Tab::Unlocked, pack_of(5), {}, "Nothing here yet", 80,
       350, 1280, 110, 24, 400, rgb8(179, 184, 198), kAlignCentre},
  };
  RecordingIcons icons;
  for (const Case& c : cases) {
    ListView v;
    v.tab = c.tab;
    v.play_time = 3'600'000ull * 41 + 60'000 * 7 + 59'999;
    Canvas alone = backdrop_canvas(c.theme == ThemeId::xbox ? kBackdropGrey : kBackdropBlue, 1.0f);
    draw_text(alone, c.text, c.x, c.y, c.w, c.h, c.size, c.weight, c.colour, c.align);
    const Canvas shown = page(c.theme, c.pack, c.progress, v, icons);
    EXPECT_TRUE(same_region(shown, alone, static_cast<uint32_t>(c.x), static_cast<uint32_t>(c.y),
                            static_cast<uint32_t>(c.w), static_cast<uint32_t>(c.h)))
        << c.what << ": " << c.text;
  }
}

// The grade trophy: solid, light towards its top left, when unlocked; locked, paler and evenly
// see-through, also where the cup, its top, the stem and the handles overlap.
TEST_F(ConsolePageTest, GradeTrophyIsSolidWhenUnlockedAndEvenlyPaleWhenLocked) {
  const Rgba gold = console_grade_colour(ConsoleGrade::gold);
  Canvas on(100, 100), off(100, 100);
  draw_grade_trophy(on, 50, 50, 64, gold, true);
  draw_grade_trophy(off, 50, 50, 64, gold, false);
  // Inside the cup away from its highlight line: in its squared top (two parts), below it (one
  // part), where the stem enters the cup, and on a handle where it meets the cup.
  const std::pair<uint32_t, uint32_t> points[] = {{45, 25}, {58, 60}, {50, 55}, {24, 26}};
  for (const auto& [x, y] : points) {
    EXPECT_FLOAT_EQ(on.at(x, y).a, 1.0f) << x << "," << y;
    EXPECT_NEAR(off.at(x, y).a, 0.86f + 0.33f * 0.14f, 0.003f) << x << "," << y;
  }
  const Pixel top = on.at(45, 25), low = on.at(58, 60);
  EXPECT_GT(top.r + top.g + top.b, low.r + low.g + low.b) << "light at the top left";
  // Locked, the colour (unpremultiplied) has moved towards the grey 156,168,187.
  auto spread = [](const Pixel& p) {
    const float r = p.r / p.a, g = p.g / p.a, b = p.b / p.a;
    return std::max({r, g, b}) - std::min({r, g, b});
  };
  EXPECT_LT(spread(off.at(45, 25)), spread(top));
}

// Up to 4096 achievements: a grade may count four digits, which at Arial's widths are wider than
// the count's box at its size; the count shows whole rather than cut to "40…".
TEST_F(ConsolePageTest, FourDigitGradeCountsShowWhole) {
  Pack pack = pack_of(4096);
  ProgressMap progress;
  for (uint32_t id = 55; id <= 4096; ++id) progress[id] = AchievementProgress{100, 1'790'000'000ull + id};
  progress[2] = AchievementProgress{100, 1'790'000'000};
  list_test::RecordingGlyphs glyphs;
  glyphs.width_percent = 112;  // digits as wide as Arial's
  set_glyph_source(&glyphs);
  RecordingIcons icons;
  ListView v;
  v.tab = Tab::Settings;
  draw_playstation_page(0, 1.0f, pack, progress, icons, v);
  set_glyph_source(&fixed_glyph_source());
  for (const char* count : {"4042", "1", "0"})
    EXPECT_NE(std::find(glyphs.drawn.begin(), glyphs.drawn.end(), count), glyphs.drawn.end()) << count;
  for (const std::string& line : glyphs.drawn) EXPECT_EQ(line.find("\xE2\x80\xA6"), std::string::npos) << line;
}

TEST_F(ConsolePageTest, HeaderCountsAndShares) {
  struct Case {
    const char* what;
    Pack pack;
    ProgressMap progress;
    const char* xbox, *playstation;
    uint32_t platinum;
  };
  ProgressMap all54, all53;
  for (uint32_t id = 1; id <= 54; ++id) {
    all54[id] = AchievementProgress{100, 1'790'000'000 + id};
    if (id != 13) all53[id] = all54[id];
  }
  const Case cases[] = {
      {"nothing unlocked", pack_of(54), {}, "0%", "0%", 0},
      {"two of three", pack_of(3), unlocked({1, 2}), "55%", "67%", 0},  // 25 of 45 G, truncated
      {"every built-in one", pack_of(54), all54, "100%", "100%", 1},
      {"all but one", pack_of(54), all53, "90%", "98%", 0},
      {"ids outside the tables", pack_of(3, 100), unlocked({100}), "0%", "33%", 0},
      {"no ids", Pack{}, {}, "0%", "0%", 0},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> ids = c.pack.ids;
    for (const auto& [id, _] : c.progress)
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    const ConsoleCounts k = console_counts(ids, c.progress);
    EXPECT_EQ(playstation_share_text(k), c.playstation) << c.what;
    EXPECT_EQ(k.grades[3], c.platinum) << c.what;
    EXPECT_EQ(xbox_share_text(k), c.xbox) << c.what;
  }
  ConsoleCounts k;
  k.score_unlocked = 666, k.score_total = 1000;
  EXPECT_EQ(xbox_share_text(k), "66%");
  // Exact shares are not pulled one down by float rounding.
  for (uint32_t u = 0; u <= 100; ++u) {
    k.score_unlocked = u * 7, k.score_total = 700;
    EXPECT_EQ(xbox_share_text(k), std::to_string(u) + "%");
  }
  // Grades per unlocked id: 1 bronze, 2 silver, 6 gold.
  const ConsoleCounts g = console_counts({1, 2, 6, 7}, unlocked({1, 2, 6}));
  EXPECT_EQ(g.grades[0], 1u);
  EXPECT_EQ(g.grades[1], 1u);
  EXPECT_EQ(g.grades[2], 1u);
  EXPECT_EQ(g.grades[3], 0u);
}

TEST_F(ConsolePageTest, PlaystationSeparatorsLeaveTheSelectedRowAlone) {
  RecordingIcons icons;
  const Canvas backdrop = backdrop_canvas(kBackdropBlue, 1.0f);
  const ConsoleRows geo = console_rows(ThemeId::playstation, false);
  for (uint32_t sel : {0u, 4u, 9u}) {
    ListView v;
    v.tab = Tab::Locked;
    v.row = sel;
    const Canvas c = page(ThemeId::playstation, pack_of(54), {}, v, icons);
    for (uint32_t k = 0; k < 10; ++k) {
      const auto y = static_cast<uint32_t>(std::floor(geo.first_y + static_cast<float>(k) * geo.pitch - 3));
      const bool want = k != 0 && k != sel && k != sel + 1;
      EXPECT_EQ(!(c.at(500, y) == backdrop.at(500, y)), want) << "selected " << sel << ", row " << k;
    }
  }
}

TEST_F(ConsolePageTest, MaskedSelectedRowShowsThePadlockAndItsTexts) {
  Pack pack = pack_of(5);
  pack.hidden = {3};
  ProgressMap progress;
  progress[3] = AchievementProgress{40, 0};  // under way, but secret: no bar, no percent
  ListView v;
  v.tab = Tab::All;
  v.row = 2;
  RecordingIcons icons;
  const Canvas c = draw_xbox_page(0, 1.0f, pack, progress, icons, v);
  EXPECT_EQ(icons.asked.count(3), 0u) << "a secret entry's picture is never asked for";
  // The padlock's body covers the big picture's centre in its grey.
  EXPECT_TRUE(is(c.at(195, 450), rgb8(169, 169, 176)));
  // Texts in the detail column are the masked ones: compare with them drawn alone.
  Canvas want = c;
  const Canvas bare = backdrop_canvas(kBackdropGrey, 1.0f);
  struct Text {
    const char* text;
    float y, h, size;
    uint16_t weight;
    Rgba colour;
    bool fit;
  };
  const Text lines[] = {{"Hidden achievement", 522, 54, 20, 600, Rgba{1, 1, 1, 1}, true},
                        {"Keep playing to reveal it", 578, 60, 15, 400, rgb8(228, 228, 232), true},
                        {"Locked", 644, 26, 15, 400, rgb8(169, 169, 176), false}};
  for (const Text& t : lines) {
    Canvas alone = bare;
    if (t.fit) {
      draw_text_fit(alone, t.text, 60, t.y, 305, t.h, t.size, t.weight, t.colour, kAlignCentre);
    } else {
      draw_text(alone, t.text, 60, t.y, 305, t.h, t.size, t.weight, t.colour, kAlignCentre);
    }
    EXPECT_TRUE(same_region(c, alone, 40, static_cast<uint32_t>(t.y), 345, static_cast<uint32_t>(t.h))) << t.text;
  }
  // Row 2 has no progress bar: the strip along its bottom is plain row colour.
  const ConsoleRows geo = console_rows(ThemeId::xbox, false);
  const float y = geo.first_y + 2 * geo.pitch, h = geo.pitch - 6, t = 410 + h + 8;
  EXPECT_TRUE(is(c.at(static_cast<uint32_t>(t + 20), static_cast<uint32_t>(y + h - 2)), rgb8(60, 60, 60)));
  // ... while an open entry under way has one.
  pack.hidden.clear();
  const Canvas open = draw_xbox_page(0, 1.0f, pack, progress, icons, v);
  EXPECT_TRUE(is(open.at(static_cast<uint32_t>(t + 20), static_cast<uint32_t>(y + h - 2)), rgb8(103, 223, 81)));
}

TEST_F(ConsolePageTest, PagingOverFourThousandAchievements) {
  const Pack pack = pack_of(4096);
  RecordingIcons icons;
  Canvas c(1440, 810);
  struct Case {
    uint32_t page;
    size_t rows;
    uint32_t first_id;
  };
  // 4096 ids: 410 pages, the last holding 6; a page past the end shows the last.
  const Case cases[] = {{0, 10, 1}, {1, 10, 11}, {409, 6, 4091}, {5000, 6, 4091}};
  for (const Case& k : cases) {
    ListView v;
    v.tab = Tab::All;
    v.page = k.page;
    icons.asked.clear();
    PageParts parts;
    const std::vector<uint32_t> rows =
        draw_page_frame(c, ThemeId::xbox, theme_palette(ThemeId::xbox), 0, pack, {}, icons, v, 1.0f, parts);
    EXPECT_EQ(parts.shown_page, std::min(k.page, 409u));
    ASSERT_EQ(rows.size(), k.rows) << k.page;
    EXPECT_EQ(rows.front(), k.first_id) << k.page;
    EXPECT_EQ(rows.back(), k.first_id + k.rows - 1) << k.page;
  }
  // Only the shown rows' pictures are asked for.
  ListView v;
  v.tab = Tab::All;
  v.page = 200;
  icons.asked.clear();
  draw_xbox_page(0, 1.0f, pack, {}, icons, v);
  EXPECT_EQ(icons.asked, (std::set<uint32_t>{2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2010}));
}

TEST_F(ConsolePageTest, EmptyTabShowsItsTextWithoutSummaryOrRows) {
  RecordingIcons icons;
  const Canvas bare = backdrop_canvas(kBackdropGrey, 1.0f);
  ListView v;
  v.tab = Tab::Unlocked;
  Canvas c(1440, 810);
  PageParts parts;
  EXPECT_TRUE(
      draw_page_frame(c, ThemeId::xbox, theme_palette(ThemeId::xbox), 0, pack_of(54), {}, icons, v, 1.0f, parts)
          .empty());
  const Canvas shown = draw_xbox_page(0, 1.0f, pack_of(54), {}, icons, v);
  EXPECT_TRUE(same_region(shown, bare, 60, 178, 315, 130)) << "no summary";
  EXPECT_EQ(first_xbox_row(shown), -1) << "no rows";
  EXPECT_FALSE(same_region(shown, bare, 80, 350, 1280, 110)) << "the empty text";
  EXPECT_FALSE(same_region(shown, bare, 1110, 769, 270, 28)) << "the page text";
  EXPECT_TRUE(icons.asked.empty());
}

TEST_F(ConsolePageTest, LongNamesStayInTheirBoxes) {
  Pack pack = pack_of(10);
  const std::string long_name(500, 'W');
  for (uint32_t id : pack.ids) pack.names[id] = PackEntryText{long_name, long_name};
  RecordingIcons icons;
  ListView v;
  v.tab = Tab::All;
  v.row = 3;
  const Canvas c = draw_xbox_page(0, 1.0f, pack, unlocked({1}), icons, v);
  const ConsoleRows geo = console_rows(ThemeId::xbox, true);
  const float h = geo.pitch - 6;
  for (uint32_t k = 0; k < 10; ++k) {
    const float y = geo.first_y + static_cast<float>(k) * geo.pitch;
    const Rgba fill = k == 3 ? rgb8(60, 60, 60) : rgb8(44, 44, 46);
    // Between the name column (ends at 410 + h + 8 + 560) and the status column (starts at 1150).
    for (uint32_t x = static_cast<uint32_t>(std::ceil(418 + h + 560)); x < 1150; ++x) {
      for (float dy : {h * 0.3f, h * 0.5f, h * 0.7f}) {
        ASSERT_TRUE(is(c.at(x, static_cast<uint32_t>(y + dy)), fill)) << "row " << k << " at " << x;
      }
    }
  }
}

TEST_F(ConsolePageTest, SettingsTabDrawsTheViewInItsBox) {
  RecordingIcons icons;
  ListView v;
  v.tab = Tab::Settings;
  v.settings.rows = settings_rows(Settings{}, 0, Hint::Xbox);
  v.settings.sel = 2;
  v.previous_selection = 2;
  v.shown_for = 5;
  for (ThemeId theme : {ThemeId::xbox, ThemeId::playstation}) {
    const Canvas c = page(theme, pack_of(54), unlocked({4}), v, icons);
    ASSERT_FALSE(c.patches.empty()) << "the highlight goes over the rows as patches";
    size_t x0 = c.width, x1 = 0, y0 = c.height;
    for (const Patch& p : c.patches) {
      x0 = std::min(x0, p.index % c.width), x1 = std::max(x1, p.index % c.width);
      y0 = std::min(y0, p.index / c.width);
    }
    EXPECT_EQ(x0, 155u);
    EXPECT_EQ(x1, 1284u);
    EXPECT_EQ(y0, 172u + 2 * 39u);
    // The page kept for later frames leaves the highlight out and says where the body is.
    PageParts parts;
    const Canvas kept = theme == ThemeId::xbox ? draw_xbox_page(0, 0.5f, pack_of(54), {}, icons, v, parts)
                                               : draw_playstation_page(0, 0.5f, pack_of(54), {}, icons, v, parts);
    EXPECT_TRUE(kept.patches.empty());
    EXPECT_FLOAT_EQ(parts.body_x, 77.5f);
    EXPECT_FLOAT_EQ(parts.body_y, 86.0f);
    EXPECT_FLOAT_EQ(parts.body_w, 565.0f);
    EXPECT_FLOAT_EQ(parts.body_h, 288.0f);
    EXPECT_TRUE(parts.tab_bar);
  }
  EXPECT_TRUE(icons.asked.empty());
}

TEST_F(ConsolePageTest, HighlightStandsStillRightAfterSwitchingToSettings) {
  ListView v;
  v.tab = Tab::Settings;
  v.settings.rows.resize(13);
  v.settings.sel = 6;
  v.previous_selection = 2;  // an old move, from before the switch
  v.shown_for = 3.05f;
  v.changed_at = 3.0f;
  v.tab_changed_at = 3.0f;
  EXPECT_FLOAT_EQ(settings_highlight_at(v), 6.0f);
  v.tab_changed_at = 1.0f;  // the tab was switched earlier; this change is a move
  EXPECT_LT(settings_highlight_at(v), 6.0f);
  EXPECT_GT(settings_highlight_at(v), 2.0f);
}

// Every language on every tab of both looks, tiny and with CJK names: drawn without a fault.
TEST_F(ConsolePageTest, EveryLanguageAndTabDraws) {
  Pack pack = pack_of(30);
  pack.hidden = {2, 3};
  for (uint32_t id : pack.ids) pack.names[id] = PackEntryText{"\xE4\xB8\x80\xE4\xB8\xAA\xE9\x9D\x9E\xE5\xB8\xB8", ""};
  ProgressMap progress = unlocked({1, 5, 9});
  progress[7] = AchievementProgress{255, 0};  // a stored percent beyond 100
  RecordingIcons icons;
  icons.give = false;
  for (uint8_t lang = 0; lang < kLanguageCount; ++lang) {
    for (uint8_t tab = 0; tab < kTabCount; ++tab) {
      ListView v;
      v.tab = static_cast<Tab>(tab);
      v.row = 9;
      v.play_time = 3'600'000ull * 41 + 60'000 * 7;
      v.settings.rows = settings_rows(Settings{}, lang, Hint::PlayStation);
      v.settings.note = std::string(texts(lang).pad_rejected);
      for (ThemeId theme : {ThemeId::xbox, ThemeId::playstation}) {
        const Canvas c = theme == ThemeId::xbox ? draw_xbox_page(lang, 0.25f, pack, progress, icons, v)
                                                : draw_playstation_page(lang, 0.25f, pack, progress, icons, v);
        EXPECT_EQ(c.width, 360u);
        EXPECT_EQ(c.height, 203u);
      }
    }
  }
}

}  // namespace
}  // namespace ach
