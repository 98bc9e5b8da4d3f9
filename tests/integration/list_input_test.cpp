// The list in the stand-in game, driven by real key presses (the game's "key" lines go through the
// system's input queue; the overlay reads the keys as it always does): it opens over the game
// window, walks its tabs, changes a setting, captures a new list key, resets and restores progress.
#include <algorithm>
#include <string>
#include <vector>

#include "integration/harness.h"
#include "integration/screen.h"

namespace ach::it {
namespace {


constexpr int kF11 = 0x7A, kTab = 0x09, kEsc = 0x1B, kEnter = 0x0D, kUp = 0x26, kDown = 0x28, kRight = 0x27,
              kCtrl = 0x11, kA = 0x41;

// The game waits for the overlay's start (catalogue, fonts) before the first key.
const char kStart[] = "wait 2500\n";

bool has_message(const std::string& log, const std::string& m) {
  auto all = log_messages(log);
  return std::find(all.begin(), all.end(), m) != all.end();
}

int count_message(const std::string& log, const std::string& m) {
  auto all = log_messages(log);
  return static_cast<int>(std::count(all.begin(), all.end(), m));
}

std::string config_value(const GameFolder& game, const std::string& key) {
  auto config = game.data_file("config.ini");
  if (!config) return "(no config.ini)";
  for (const auto& line : lines_of(*config))
    if (line.rfind(key + " = ", 0) == 0) return line.substr(key.size() + 3);
  return "(no " + key + ")";
}

TEST(ListInGame, OpensOverTheGameWalksTheTabsAndClosesWithEsc) {
  GameFolder game;
  write_file(game.data() / "progress.txt", "# id percent unlocked_unix\n1 100 1700000000\n");
  write_file(game.data() / "config.ini", "sound = off\n");
  // Four Tabs reach Settings; Down selects Language, Right steps it (auto -> en). Five more Tabs
  // come round to Settings again, where Right steps it once more (en -> ru).
  game.write_script(std::string(kStart) + "windows\n" + key_tap(kF11) + "wait 500\nwindows\n" + key_tap(kTab, 4) +
                    key_tap(kDown) + key_tap(kRight) + key_tap(kTab, 5) + key_tap(kRight) + "wait 300\nwindows\n" +
                    key_tap(kEsc) + "wait 300\nwindows\nquit\n");
  RunResult r = game.run(game.default_env());
  ASSERT_TRUE(r.finished());
  const std::string record = game.record();
  const std::string log = game.log();
  std::vector<WindowsSeen> seen = windows_seen(record);
  ASSERT_EQ(seen.size(), 4u) << record;

  EXPECT_TRUE(seen[0].overlays.empty()) << "nothing shown before the list key\n" << record;
  std::optional<Placed> list = largest_overlay(seen[1]);
  ASSERT_TRUE(list) << "no list window after the list key\n" << record << log;
  const Placed& client = seen[1].client;
  EXPECT_EQ(list->x, client.x + (client.w - list->w) / 2) << record;
  EXPECT_EQ(list->y, client.y + (client.h - list->h) / 2) << record;
  EXPECT_GT(list->w, client.w / 3) << record;
  EXPECT_EQ(largest_overlay(seen[2]), list) << "still open on Settings\n" << record;
  EXPECT_TRUE(seen[3].overlays.empty()) << "Esc closed the list\n" << record;

  EXPECT_EQ(count_message(log, "setting changed: Language"), 2) << log;
  EXPECT_EQ(config_value(game, "language"), "ru");
}

TEST(ListInGame, CapturingCtrlAMakesItTheListKey) {
  GameFolder game;
  write_file(game.data() / "progress.txt", "# id percent unlocked_unix\n");
  write_file(game.data() / "config.ini", "sound = off\n");
  // Settings, the Key row (ninth), Enter; then Ctrl and A held together and let go. The new key
  // closes the list.
  game.write_script(std::string(kStart) + key_tap(kF11) + key_tap(kTab, 4) + key_tap(kDown, 8) + key_tap(kEnter) +
                    "wait 200\n" + key_down(kCtrl) + key_down(kA) + key_up(kA) + key_up(kCtrl) + "wait 300\nwindows\n" +
                    key_down(kCtrl) + key_down(kA) + key_up(kA) + key_up(kCtrl) + "wait 300\nwindows\nquit\n");
  RunResult r = game.run(game.default_env());
  ASSERT_TRUE(r.finished());
  const std::string log = game.log();
  EXPECT_TRUE(has_message(log, "list key set to Ctrl+A")) << log;
  EXPECT_EQ(config_value(game, "key"), "Ctrl+A");
  std::vector<WindowsSeen> seen = windows_seen(game.record());
  ASSERT_EQ(seen.size(), 2u) << game.record();
  EXPECT_TRUE(largest_overlay(seen[0])) << "the capture keeps the list open\n" << game.record();
  EXPECT_TRUE(seen[1].overlays.empty()) << "Ctrl+A closes it\n" << game.record();
}

TEST(ListInGame, ResetTwiceKeepsACopyAndRestoreBringsItBack) {
  const std::string progress =
      "# id percent unlocked_unix\n1 100 1700000000\n2 100 1700000100\n7 40 0\n";
  GameFolder game;
  write_file(game.data() / "progress.txt", progress);
  write_file(game.data() / "config.ini", "sound = off\n");
  // Settings, Up twice from Theme to Reset, pressed twice.
  const std::string to_reset = std::string(kStart) + key_tap(kF11) + key_tap(kTab, 4) + key_tap(kUp, 2);
  game.write_script(to_reset + key_tap(kEnter) + "wait 300\n" + key_tap(kEnter) + "wait 300\nquit\n");
  ASSERT_TRUE(game.run(game.default_env()).finished());

  EXPECT_EQ(game.data_file("progress.txt"), "# id percent unlocked_unix\n");
  std::vector<fs::path> copies;
  for (const auto& e : fs::directory_iterator(game.data()))
    if (e.path().filename().wstring().rfind(L"progress.backup-", 0) == 0) copies.push_back(e.path());
  ASSERT_EQ(copies.size(), 1u) << game.log();
  EXPECT_EQ(read_file(copies[0]), progress);
  const std::string log = game.log();
  EXPECT_TRUE(has_message(log, "progress reset, copy in " + to_utf8(copies[0].wstring()))) << log;

  // A second start: from Reset one row down to Restore, pressed once.
  game.write_script(to_reset + key_tap(kDown) + key_tap(kEnter) + "wait 300\nquit\n");
  ASSERT_TRUE(game.run(game.default_env()).finished());
  EXPECT_EQ(game.data_file("progress.txt"), progress);
  EXPECT_TRUE(has_message(game.log(), "progress brought back from " + to_utf8(copies[0].wstring()))) << game.log();
}

}  // namespace
}  // namespace ach::it
