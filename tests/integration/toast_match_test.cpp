// The settled toast on the screen is the picture the drawing code makes: a screenshot of the
// stand-in game during the toast's hold is compared with the same frame rendered here through the
// runtime's own path (the pack's name, the cached icon, render_toast, frame conversion) for the
// same theme, language, scale, client size and unlocked count, and the window must sit where
// toast_origin puts it. During the hold the picture no longer changes, so the moment of the
// screenshot does not matter.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/frame.h"
#include "integration/harness.h"
#include "integration/screen.h"
#include "lang/lang.h"
#include "pack/icon.h"
#include "pack/pack.h"
#include "progress/progress_store.h"
#include "skin/theme.h"
#include "skin/theme_id.h"
#include "ui/toast.h"
#include "ui/toast_input.h"

namespace ach::it {
namespace {

struct MatchCase {
  const char* label;
  ThemeId theme;
  const char* language;  // the config's language code
  ToastPlace place;
  float scale;
  const char* client;  // the stand-in game's client size
  uint32_t id;         // the achievement unlocked
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.label; }

// A returning player with three unlocks already: the own ring shows 4 / 54 after the new one.
const char kProgress[] =
    "# id percent unlocked_unix\n"
    "1 100 1700000000\n"
    "2 100 1700000100\n"
    "3 100 1700000200\n"
    "5 40 0\n";
constexpr uint32_t kUnlockedAfter = 4;

class ToastMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ToastMatch, ScreenshotOfTheHeldToastIsTheRenderedFrameAtItsOrigin) {
  const MatchCase& c = GetParam();
  GameFolder game;
  write_file(game.data() / "progress.txt", kProgress);
  std::string config = "theme = " + std::string(theme_setting_text(c.theme)) + "\nlanguage = " + c.language +
                       "\nplace = " + std::string(place_setting_text(c.place)) +
                       "\nscale = " + std::to_string(c.scale) + "\ntoast_seconds = 15\nsound = off\n";
  write_file(game.data() / "config.ini", config);
  // Well into the hold (enter and every effect are over by 1.15 s), with the windows recorded on
  // both sides of the screenshot so that a picture caught while anything moved is told apart.
  game.write_script("wait 2000\nstring-text {\"progressUpdate\":{\"achievements\":[{\"id\":\"" + std::to_string(c.id) +
                    "\",\"percentComplete\":100}]}}\nwait 3000\nwindows\nshot held\nwindows\nquit\n");
  Env env = game.default_env();
  env.set("STANDIN_SIZE", c.client);
  RunResult r = game.run(env);
  ASSERT_TRUE(r.finished());

  const std::string record = game.record();
  std::vector<WindowsSeen> seen = windows_seen(record);
  ASSERT_EQ(seen.size(), 2u) << record;
  ASSERT_EQ(seen[0].overlays.size(), 1u) << "one visible overlay window, the toast\n" << record << game.log();
  ASSERT_EQ(seen[0].client, seen[1].client) << record;
  ASSERT_EQ(seen[0].overlays, seen[1].overlays) << "the toast moved during the screenshot\n" << record;
  const Placed client = seen[0].client;
  const Placed toast = seen[0].overlays[0];
  std::optional<Shot> shot = read_shot(game.dir() / "held.bmp");
  ASSERT_TRUE(shot) << "no screenshot";

  // The same frame, made the way the runtime makes it.
  const uint8_t language = language_from_tag(c.language);
  Pack pack = load_pack(std::nullopt, language);
  ProgressMap progress = load_progress(game.data() / "progress.txt");
  ASSERT_TRUE(progress.count(c.id) && progress[c.id].unlocked()) << game.log();
  IconCache icons(game.data() / "icons");
  const std::string name = toast_entry_name(language, pack, progress, c.id, true);
  ToastInput in;
  in.theme = c.theme;
  in.language = language;
  in.number = c.id;
  in.hidden = pack.hidden.count(c.id) != 0;
  in.name = name;
  in.icon = icon_for(icons, pack, c.id);
  in.unlocked = kUnlockedAfter;
  in.total = static_cast<uint32_t>(pack.ids.size());
  in.scale = toast_scale(c.scale, static_cast<float>(client.h));
  in.phase = 4.0f / toast_timing(c.theme).enter_seconds;
  ASSERT_NE(in.icon, nullptr) << "the built-in picture of " << c.id << " did not decode";
  ToastFrame frame = render_toast(in);
  std::vector<uint32_t> pixels;
  compose_frame_into(frame.canvas, pixels);
  const int w = static_cast<int>(frame.canvas.width), h = static_cast<int>(frame.canvas.height);

  const WindowPos origin = toast_origin(c.theme, c.place, ClientRect{client.x, client.y, client.x + client.w, client.y + client.h},
                                        w, h, in.scale, in.phase);
  EXPECT_EQ(toast, (Placed{origin.x, origin.y, w, h})) << "client " << client.x << "," << client.y << " " << client.w
                                                        << "x" << client.h;

  // Every fully opaque pixel of the frame shows as it is (the hold's window alpha is 255).
  int opaque = 0, off = 0;
  std::string first_off;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
      if (p >> 24 != 255) continue;
      const int sx = toast.x + x, sy = toast.y + y;
      ASSERT_TRUE(sx >= 0 && sy >= 0 && sx < shot->width && sy < shot->height) << "toast off the screen";
      ++opaque;
      const uint8_t* s = shot->at(sx, sy);
      const int want[3] = {static_cast<int>(p & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p >> 16 & 0xFF)};
      bool close = true;
      for (int k = 0; k < 3; ++k) close = close && std::abs(want[k] - s[k]) <= 2;
      if (!close && ++off <= 8) {
        first_off += "  (" + std::to_string(x) + "," + std::to_string(y) + ") want BGR " + std::to_string(want[0]) +
                     "," + std::to_string(want[1]) + "," + std::to_string(want[2]) + " got " + std::to_string(s[0]) +
                     "," + std::to_string(s[1]) + "," + std::to_string(s[2]) + "\n";
      }
    }
  }
  // The icon alone is thousands of opaque pixels; fewer means the comparison saw almost nothing.
  EXPECT_GT(opaque, w * h / 20) << "opaque pixels " << opaque << " of " << w * h;
  EXPECT_EQ(off, 0) << off << " of " << opaque << " opaque pixels differ on the screen:\n" << first_off;
}

INSTANTIATE_TEST_SUITE_P(
    Themes, ToastMatch,
    ::testing::Values(
        // The default look: English, bottom centre, the client height giving a scale below 1.
        MatchCase{"own", ThemeId::own, "en", ToastPlace::automatic, 1.0f, "1600x900", 7},
        // A rare achievement (disc, diamonds, badge) in German, top left, a scale above 1.
        MatchCase{"xbox", ThemeId::xbox, "de", ToastPlace::top_left, 1.8f, "1280x720", 13}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace ach::it
