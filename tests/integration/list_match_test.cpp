// The settled list on the screen is the picture the drawing code makes: a screenshot of the
// stand-in game with the list open on a tab, reached with Tab presses, is compared with the frame rendered here through
// the runtime's own path (the pack, the stored progress, the icon cache, render_list_view at the
// list scale, frame conversion), and the window must sit centred over the client area. Xvfb runs
// no compositing manager: Wine cuts the fully transparent pixels out of the window and shows every
// other one with its premultiplied colour as it is (over black), so all pixels but the cut-out ones
// are compared, the translucent ones too.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "gfx/frame.h"
#include "integration/harness.h"
#include "integration/screen.h"
#include "pack/icon.h"
#include "pack/pack.h"
#include "progress/progress_store.h"
#include "skin/theme.h"
#include "settings/settings.h"
#include "ui/list_view.h"
#include "ui/settings_view.h"

namespace ach::it {
namespace {

struct TabCase {
  const char* label;
  Tab tab;
  int presses;  // Tab presses from All
};

void PrintTo(const TabCase& c, std::ostream* os) { *os << c.label; }

class ListMatch : public ::testing::TestWithParam<TabCase> {};

TEST_P(ListMatch, TheOpenListOnTheScreenIsTheRenderedFrameCentredOverTheGame) {
  const TabCase& c = GetParam();
  GameFolder game;
  write_file(game.data() / "progress.txt",
             "# id percent unlocked_unix\n1 100 1700000000\n4 100 1700500000\n9 100 1701000000\n12 45 0\n");
  write_file(game.data() / "config.ini", "sound = off\n");
  // Long past the opening animation when the picture is taken; the windows are recorded on both
  // sides of it, so a picture caught while anything moved is told apart.
  std::string script = "wait 2500\nkey 122 down\nwait 160\nkey 122 up\nwait 400\n";
  for (int i = 0; i < c.presses; ++i) script += "key 9 down\nwait 160\nkey 9 up\nwait 300\n";
  game.write_script(script + "wait 1500\nwindows\nshot open\nwindows\nquit\n");
  RunResult r = game.run(game.default_env());
  ASSERT_TRUE(r.finished());

  const std::string record = game.record();
  std::vector<WindowsSeen> seen = windows_seen(record);
  ASSERT_EQ(seen.size(), 2u) << record;
  ASSERT_EQ(seen[0].overlays.size(), 1u) << "one visible overlay window, the list\n" << record << game.log();
  ASSERT_EQ(seen[0].overlays, seen[1].overlays) << "the list moved during the screenshot\n" << record;
  const Placed client = seen[0].client;
  const Placed list = seen[0].overlays[0];
  std::optional<Shot> open = read_shot(game.dir() / "open.bmp");
  ASSERT_TRUE(open) << "no screenshot";

  // The same frame, made the way the runtime makes it.
  const uint8_t language = 0;
  Pack pack = load_pack(std::nullopt, language);
  ProgressMap progress = load_progress(game.data() / "progress.txt");
  ASSERT_EQ(count_unlocked(progress), 3u);
  IconCache cache(game.data() / "icons");
  PackIcons icons(cache, pack);
  Settings settings = parse_settings("sound = off\n");
  ListView view;
  view.tab = c.tab;
  if (c.presses > 0) view.previous_tab = static_cast<uint8_t>(static_cast<int>(c.tab) - 1);
  view.settings.rows = settings_rows(settings, language, Hint::Keys);
  view.shown_for = 1.5f;
  view.changed_at = 0.0f;
  view.list_key_text = "F11";
  const float scale = list_scale(ThemeId::own, 1.0f, static_cast<float>(client.w), static_cast<float>(client.h));
  ListFrame frame = render_list_view(ThemeId::own, language, scale, pack, progress, icons, view);
  ASSERT_FALSE(frame.animating) << "a settled list draws no moving part";
  std::vector<uint32_t> pixels = compose_frame(frame.canvas);
  const int w = static_cast<int>(frame.canvas.width), h = static_cast<int>(frame.canvas.height);
  EXPECT_EQ(list, (Placed{client.x + (client.w - w) / 2, client.y + (client.h - h) / 2, w, h}))
      << "client " << client.x << "," << client.y << " " << client.w << "x" << client.h;

  const ScreenMatch m = match_screen(*open, pixels, Placed{list.x, list.y, w, h});
  EXPECT_GT(m.compared, w * h / 2) << "the list is mostly on the screen";
  EXPECT_EQ(m.off, 0) << m.off << " of " << m.compared << " pixels differ on the screen:\n" << m.first_off;
}

// The completion tab shows the game's own data (saves, statistics), which this test does not lay out.
INSTANTIATE_TEST_SUITE_P(Tabs, ListMatch,
                         ::testing::Values(TabCase{"all", Tab::All, 0}, TabCase{"unlocked", Tab::Unlocked, 1},
                                           TabCase{"locked", Tab::Locked, 2}, TabCase{"settings", Tab::Settings, 4}),
                         [](const ::testing::TestParamInfo<TabCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace ach::it
