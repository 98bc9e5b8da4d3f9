// The xbox and playstation lists in the stand-in game, driven by real key presses: the list opens
// over the whole client area, Down walks the selected row onto the next page, the five tabs show
// five different pictures, a value changed on the Settings tab is on the screen at once, and what
// the screen shows is the page the drawing code renders for the same state.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gfx/frame.h"
#include "integration/harness.h"
#include "integration/screen.h"
#include "pack/icon.h"
#include "pack/pack.h"
#include "progress/progress_store.h"
#include "settings/settings.h"
#include "skin/theme.h"
#include "ui/list_view.h"
#include "ui/settings_view.h"

namespace ach::it {
namespace {

// Long past the opening and every change's motion, the windows recorded on both sides of the shot.
std::string settled_shot(const std::string& name) { return "wait 700\nwindows\nshot " + name + "\nwindows\n"; }

constexpr int kF11 = 0x7A, kTab = 0x09, kDown = 0x28, kRight = 0x27;

// Twelve unlocked: the strip shows, and All has six pages.
const char kProgress[] =
    "# id percent unlocked_unix\n"
    "1 100 1790000000\n2 100 1790100000\n3 100 1790200000\n5 100 1790300000\n6 100 1790400000\n"
    "8 100 1790500000\n9 100 1790600000\n13 100 1790700000\n21 100 1790800000\n30 100 1790900000\n"
    "33 100 1791000000\n40 100 1791100000\n12 45 0\n";

// Pixels of the window's place that differ between two shots (by more than rounding).
int differing(const Shot& a, const Shot& b, const Placed& at) {
  int n = 0;
  for (int y = std::max(at.y, 0); y < std::min(at.y + at.h, std::min(a.height, b.height)); y += 2)
    for (int x = std::max(at.x, 0); x < std::min(at.x + at.w, std::min(a.width, b.width)); x += 2) {
      const uint8_t *p = a.at(x, y), *q = b.at(x, y);
      n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 6;
    }
  return n;
}

class ConsoleListInGame : public ::testing::TestWithParam<ThemeId> {
 protected:
  // The page as the runtime draws it for this state, settled, against the shot at the window's place.
  void expect_screen_is_page(const fs::path& data, const Shot& shot, const Placed& client, const Placed& at,
                             ListView view, const Settings& settings, const char* what) {
    const ThemeId theme = GetParam();
    Pack pack = load_pack(std::nullopt, 0);
    ProgressMap progress = load_progress(data / "progress.txt");
    IconCache cache(data / "icons");
    PackIcons icons(cache, pack);
    view.shown_for = 30.0f;
    view.changed_at = 10.0f;
    view.show_hidden = settings.hidden;
    view.list_key_text = "F11";
    view.settings.rows = settings_rows(settings, 0, Hint::Keys);
    view.previous_selection = view.settings.sel;
    const float scale =
        list_scale(theme, settings.scale, static_cast<float>(client.w), static_cast<float>(client.h));
    ListFrame frame = render_list_view(theme, 0, scale, pack, progress, icons, view);
    ASSERT_FALSE(frame.animating) << what;
    const std::vector<uint32_t> pixels = compose_frame(frame.canvas);
    ASSERT_EQ(at.w, static_cast<int>(frame.canvas.width)) << what;
    ASSERT_EQ(at.h, static_cast<int>(frame.canvas.height)) << what;
    const ScreenMatch m = match_screen(shot, pixels, at);
    EXPECT_GT(m.compared, at.w * at.h / 2) << what;
    EXPECT_EQ(m.off, 0) << what << ": " << m.off << " of " << m.compared << " pixels differ\n" << m.first_off;
  }
};

TEST_P(ConsoleListInGame, OpensFullScreenAndDownCrossesToTheNextPage) {
  const ThemeId theme = GetParam();
  GameFolder game;
  write_file(game.data() / "progress.txt", kProgress);
  write_file(game.data() / "config.ini", "sound = off\ntheme = " + std::string(theme_setting_text(theme)) + "\n");
  game.write_script("wait 2500\n" + key_tap(kF11) + settled_shot("first") + key_tap(kDown, 10) +
                    settled_shot("second") + "quit\n");
  ASSERT_TRUE(game.run(game.default_env()).finished());
  const std::string record = game.record();
  const std::vector<WindowsSeen> seen = windows_seen(record);
  ASSERT_EQ(seen.size(), 4u) << record;
  const Placed client = seen[0].client;
  const std::optional<Placed> list = largest_overlay(seen[0]);
  ASSERT_TRUE(list) << record << game.log();
  // The 1440 × 810 page fitted to the 16:9 client covers it whole.
  EXPECT_EQ(*list, client) << record;
  for (const WindowsSeen& w : seen) EXPECT_EQ(largest_overlay(w), list) << "the list did not move\n" << record;

  std::optional<Shot> first = read_shot(game.dir() / "first.bmp"), second = read_shot(game.dir() / "second.bmp");
  ASSERT_TRUE(first && second);
  Settings settings;
  settings.theme = theme;
  settings.sound = false;
  ListView view;
  view.tab = Tab::All;
  expect_screen_is_page(game.data(), *first, client, *list, view, settings, "All, page 1, first row");
  // Ten rows down from the first: the first row of page 2.
  view.page = 1;
  view.row = 0;
  expect_screen_is_page(game.data(), *second, client, *list, view, settings, "All, page 2, first row");
}

TEST_P(ConsoleListInGame, FiveTabsDifferAndASettingsChangeShowsAtOnce) {
  const ThemeId theme = GetParam();
  GameFolder game;
  write_file(game.data() / "progress.txt", kProgress);
  write_file(game.data() / "config.ini", "sound = off\ntheme = " + std::string(theme_setting_text(theme)) + "\n");
  // Every tab in turn; on Settings, seven rows down to Show hidden achievements, switched on.
  std::string script = "wait 2500\n" + key_tap(kF11) + settled_shot("tab0");
  for (int t = 1; t < 5; ++t) script += key_tap(kTab) + settled_shot("tab" + std::to_string(t));
  // The shot is taken with Right still down: the new value is drawn by the pass that reads the
  // press, well inside half a second even on a busy machine, with no further input.
  script += key_tap(kDown, 7) + settled_shot("before") + key_down(kRight) +
            "wait 340\nwindows\nshot after\nwindows\n" + key_up(kRight) + "quit\n";
  game.write_script(script);
  ASSERT_TRUE(game.run(game.default_env()).finished());
  const std::string record = game.record();
  const std::vector<WindowsSeen> seen = windows_seen(record);
  ASSERT_EQ(seen.size(), 14u) << record;
  const std::optional<Placed> list = largest_overlay(seen[0]);
  ASSERT_TRUE(list) << record << game.log();

  std::vector<Shot> tabs;
  for (int t = 0; t < 5; ++t) {
    std::optional<Shot> s = read_shot(game.dir() / ("tab" + std::to_string(t) + ".bmp"));
    ASSERT_TRUE(s) << t;
    tabs.push_back(std::move(*s));
  }
  const int area = list->w * list->h / 4;  // pixels looked at: every other one in both directions
  for (int a = 0; a < 5; ++a)
    for (int b = a + 1; b < 5; ++b)
      EXPECT_GT(differing(tabs[a], tabs[b], *list), area / 50) << "tabs " << a << " and " << b << " look alike";

  // The switch turned on while the key was still down.
  std::optional<Shot> before = read_shot(game.dir() / "before.bmp"), after = read_shot(game.dir() / "after.bmp");
  ASSERT_TRUE(before && after);
  EXPECT_GT(differing(*before, *after, *list), 0);
  EXPECT_NE(game.data_file("config.ini")->find("hidden = show"), std::string::npos);
  Settings settings;
  settings.theme = theme;
  settings.sound = false;
  settings.hidden = true;
  ListView view;
  view.tab = Tab::Settings;
  view.settings.sel = static_cast<uint32_t>(SettingsRow::Hidden);
  expect_screen_is_page(game.data(), *after, seen[0].client, *list, view, settings, "Settings, hidden switched on");
}

INSTANTIATE_TEST_SUITE_P(Themes, ConsoleListInGame, ::testing::Values(ThemeId::xbox, ThemeId::playstation),
                         [](const ::testing::TestParamInfo<ThemeId>& i) {
                           return std::string(theme_setting_text(i.param));
                         });

}  // namespace
}  // namespace ach::it
