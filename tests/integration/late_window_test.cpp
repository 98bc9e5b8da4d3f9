// A game that loads its mods before it has a window, and makes that window seconds later: the
// overlay makes no window of its own before the game's, then makes them for it (in its DPI
// awareness, logged once), and the toast and the list show over it as usual.
#include <sstream>
#include <string>

#include "integration/harness.h"

namespace ach::it {
namespace {

TEST(LateGameWindow, OverlayWindowsComeWithTheGameWindowAndWork) {
  GameFolder game;
  write_file(game.data() / "progress.txt", "# id percent unlocked_unix\n");  // a returning player: toasts
  game.write_script(
      "wait 1000\n"
      "string-text {\"progressUpdate\":{\"achievements\":[{\"id\":\"3\",\"percentComplete\":100}]}}\n"
      "await-overlay shown 5000\n"
      "wait 700\n"
      "windows\n"
      "await-overlay hidden 12000\n"
      "key 122 down\nkey 122 up\n"
      "await-overlay shown 5000\n"
      "wait 500\n"
      "windows\n"
      "key 122 down\nkey 122 up\n"
      "await-overlay hidden 5000\n"
      "quit\n");
  Env env = game.default_env();
  env.set("STANDIN_WINDOW_LATE_MS", "4000");
  RunResult r = game.run(env, std::chrono::seconds(90));
  ASSERT_TRUE(r.finished());
  const std::string record = game.record();
  const std::string log = game.log();
  EXPECT_NE(record.find("before-window overlay-windows 0\n"), std::string::npos) << record;
  EXPECT_EQ(record.find("missed"), std::string::npos) << record << log;

  // The toast, then the list, inside the game's client area.
  std::istringstream lines(record);
  std::string line;
  int client[4] = {0, 0, 0, 0};
  int overlays_inside = 0;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string word, cls;
    in >> word;
    if (word == "client") {
      in >> client[0] >> client[1] >> client[2] >> client[3];
    } else if (word == "window" && (in >> cls) && cls == "QuonAchievements") {
      int x = 0, y = 0, w = 0, h = 0;
      in >> x >> y >> w >> h;
      EXPECT_GE(x, client[0]) << line;
      EXPECT_LE(x + w, client[0] + client[2]) << line;
      EXPECT_GE(y, client[1]) << line;
      ++overlays_inside;
    }
  }
  EXPECT_GE(overlays_inside, 2) << record;

  // The windows were made once, for the game window, and the line names both awareness contexts.
  const std::string made = "overlay windows made for the game window: ";
  const std::size_t at = log.find(made);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(made, at + 1), std::string::npos) << log;
  EXPECT_NE(log.find("unlocked 3", at), std::string::npos) << log;
}

}  // namespace
}  // namespace ach::it
