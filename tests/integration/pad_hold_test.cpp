// Pads and the game input hold inside the stand-in game: the stand-in pad steers the list, and
// while the list is open the game's own reads (GetAsyncKeyState and XInputGetState through
// padview.dll's imports, SDL3's gamepad functions) see nothing pressed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "integration/harness.h"

namespace ach::it {
namespace {

const std::string kHeld = "game input held while the list is open: ";

// Wine prefers its own XInput over a copy in the game folder; for the stand-in game it is told to
// use only the game folder's while a test runs (the loader reads this key when a process starts).
// The system copy then cannot be loaded, as on a machine without one: the overlay reads the
// stand-in pad through the copy it loads by name, and XInput is held through import slots.
class StandinXInputOverride {
 public:
  StandinXInputOverride() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
      return;
    for (const wchar_t* dll : {L"xinput1_4", L"xinput1_3"}) {
      const wchar_t value[] = L"native";
      RegSetValueExW(key, dll, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
    }
    RegCloseKey(key);
  }
  ~StandinXInputOverride() { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\game.exe"); }

 private:
  static constexpr const wchar_t* kKey = L"Software\\Wine\\AppDefaults\\game.exe\\DllOverrides";
};

struct PadGame {
  GameFolder game;
  StandinXInputOverride xinput_override;
  Env env = game.default_env();

  explicit PadGame(bool other_mod = false) {
    game.copy(from_unix_path(ACH_XINPUT14_FILE), game.dir() / "xinput1_4.dll");
    game.copy(from_unix_path(ACH_XINPUT13_FILE), game.dir() / "xinput1_3.dll");
    game.copy(from_unix_path(ACH_SDL3_FILE), game.dir() / "SDL3.dll");
    game.copy(from_unix_path(ACH_PADVIEW_FILE), game.dir() / "padview.dll");
    if (other_mod) game.copy(from_unix_path(ACH_PADMOD_FILE), game.dir() / "padmod.dll");
    // A returning player (no quiet first-run import); a theme whose pages show which tab is open.
    write_file(game.data() / "progress.txt", "# id percent unlocked_unix\n");
    write_file(game.data() / "config.ini", "theme = xbox\nsound = off\n");
  }
};

// "game-view <label> ..." lines of the record, by label: key states and the xinput and sdl lines
// without their label.
struct GameView {
  std::map<int, int> keys;
  std::string xinput;
  std::string sdl;
};

std::map<std::string, GameView> game_views(const std::string& record) {
  std::map<std::string, GameView> out;
  for (const std::string& line : lines_of(record)) {
    if (!line.starts_with("game-view ")) continue;
    std::istringstream in(line.substr(10));
    std::string label, kind;
    in >> label >> kind;
    GameView& v = out[label];
    std::string rest;
    std::getline(in, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    if (kind == "key") {
      int code = 0, down = 0;
      std::istringstream(rest) >> code >> down;
      v.keys[code] = down;
    } else if (kind == "xinput") {
      v.xinput = rest.substr(rest.find("buttons"));  // the packet number moves with every change
    } else if (kind == "sdl") {
      v.sdl = rest;
    }
  }
  return out;
}

// How many overlay windows are visible at each "windows" line, in order.
std::vector<int> overlays_shown(const std::string& record) {
  std::vector<int> out;
  for (const std::string& line : lines_of(record)) {
    if (line.starts_with("client ")) out.push_back(0);
    if (line.starts_with("window QuonAchievements ") && !out.empty()) ++out.back();
  }
  return out;
}

// The hold's lines, sorted: the hold thread and the runtime thread (SDL3) write them in either order.
std::vector<std::string> held_lines(const std::string& log) {
  std::vector<std::string> out;
  for (const std::string& m : log_messages(log))
    if (m.starts_with(kHeld)) out.push_back(m);
  std::sort(out.begin(), out.end());
  return out;
}

const std::string kPadPressed = "buttons 0x1000 triggers 10 20 sticks 1000 -1000 2000 -2000";
const std::string kPadReleased = "buttons 0 triggers 0 0 sticks 0 0 0 0";
const std::string kSdlPressed = "buttons 0x1000 axes 1000 -1000 2000 -2000 1280 2560";
const std::string kSdlReleased = "buttons 0 axes 0 0 0 0 0 0";

// The stand-in pad with every input moved: A, both triggers and both sticks.
const std::string kPadAll = "A 10 20 1000 -1000 2000 -2000";
const std::string kListChord = "LB+RB+Down";
constexpr int kKeyE = 0x45, kKeyTab = 0x09;

// A stand-in game script, one step at a time; a step given a time in ms waits that long after it.
class Script {
 public:
  // The pad is plugged in from the start (an absent one is asked for only every 2 s); the hold
  // thread's first pass and the runtime's first window search (SDL3) are done after the wait.
  static Script started() { return Script().pad("none", 3000); }

  // "none", button names joined by '+', or buttons followed by triggers and sticks.
  Script& pad(const std::string& state, int wait_ms = 0) { return step("pad " + state, wait_ms); }
  Script& key(int code, bool down, int wait_ms = 0) {
    char line[24];
    std::snprintf(line, sizeof line, "key 0x%02X %s", code, down ? "down" : "up");
    return step(line, wait_ms);
  }
  // What the game reads now, under `label`; with `key`, that key's state too.
  Script& game_view(const std::string& label, int key = -1) {
    return step("game-view " + label + (key >= 0 ? " " + std::to_string(key) : ""));
  }
  Script& windows() { return step("windows"); }
  Script& shot(const std::string& name) { return step("shot " + name); }
  std::string quit() const { return text_ + "quit\n"; }

 private:
  Script& step(const std::string& line, int wait_ms = 0) {
    text_ += line + "\n";
    if (wait_ms > 0) text_ += "wait " + std::to_string(wait_ms) + "\n";
    return *this;
  }
  std::string text_;
};

// Keys pressed with SendInput live in Wine's own key state, which it takes again from the X server
// when a window of the process is shown or hidden; the scripts therefore press a key again after
// the list window appears, so what the game reads is the hold's doing and not Wine's.
TEST(PadHold, PadChordOpensTabsMoveBClosesAndTheGameSeesNothingMeanwhile) {
  PadGame g;
  g.game.write_script(Script::started()
                          .pad(kPadAll)
                          .key(kKeyE, true, 300)
                          .game_view("before", kKeyE)
                          .windows()
                          .pad(kListChord, 200)
                          .pad(kPadAll, 1200)
                          .key(kKeyE, true, 100)
                          .game_view("open", kKeyE)
                          .windows()
                          .shot("tab-all")
                          .pad("RB", 150)
                          .pad(kPadAll, 1200)
                          .game_view("tab", kKeyE)
                          .shot("tab-next")
                          .pad("LB", 150)
                          .pad("none", 1200)
                          .shot("tab-all-again")
                          .key(kKeyTab, true, 300)
                          .game_view("tab-key", kKeyTab)
                          .key(kKeyTab, false, 150)
                          // A pad button puts the button names back in the hint bar, as they were
                          // for the other shots.
                          .pad("A", 150)
                          .pad("none", 1200)
                          .shot("tab-next-by-key")
                          .pad("B", 150)
                          .pad("none", 600)
                          .windows()
                          .pad(kPadAll)
                          .key(kKeyE, true, 300)
                          .game_view("after", kKeyE)
                          .key(kKeyE, false)
                          .quit());
  RunResult r = g.game.run(g.env, std::chrono::seconds(90));
  ASSERT_TRUE(r.finished());
  const std::string record = g.game.record();
  const std::string log = g.game.log();

  // Held through padview.dll's own imports and SDL3's dispatch slots. Wine's system functions do
  // not begin with the prologue the inline jump needs (and its system XInput is not loaded here),
  // so nothing is held "at the start".
  EXPECT_EQ(held_lines(log), (std::vector<std::string>{kHeld + "SDL_GetGamepadButton, SDL_GetGamepadAxis in SDL3.dll",
                                                       kHeld + "XInputGetState, GetAsyncKeyState in padview.dll"}))
      << log;

  // The list window: hidden, shown by the pad chord, hidden again by B.
  EXPECT_EQ(overlays_shown(record), (std::vector<int>{0, 1, 0})) << record;

  auto views = game_views(record);
  ASSERT_EQ(views.size(), 5u) << record;
  for (const char* label : {"before", "after"}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(views[label].keys[kKeyE], 1);
    EXPECT_EQ(views[label].xinput, kPadPressed);
    EXPECT_EQ(views[label].sdl, kSdlPressed);
  }
  for (const char* label : {"open", "tab"}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(views[label].keys[kKeyE], 0);
    EXPECT_EQ(views[label].xinput, kPadReleased);
    EXPECT_EQ(views[label].sdl, kSdlReleased);
  }
  EXPECT_EQ(views["tab-key"].keys[kKeyTab], 0);

  // The overlay itself read the pad and the keys meanwhile: RB moved to the next tab, LB back to
  // the first, the Tab key to the next again.
  auto shot = [&](const char* name) { return read_file(g.game.dir() / (std::string(name) + ".bmp")).value_or(""); };
  const std::string all = shot("tab-all"), next = shot("tab-next"), again = shot("tab-all-again"),
                    by_key = shot("tab-next-by-key");
  ASSERT_FALSE(all.empty());
  EXPECT_TRUE(all != next) << "RB did not change the tab";
  EXPECT_TRUE(all == again) << "LB did not go back to the first tab";
  EXPECT_TRUE(by_key == next) << "the Tab key did not go to the next tab";
}

TEST(PadHold, AButtonHeldWhenTheListClosesReachesTheGameOnlyOncePressedAgain) {
  PadGame g;
  g.game.write_script(Script::started()
                          .pad(kListChord, 300)
                          .pad("none", 600)
                          .windows()
                          .pad("B", 400)
                          .windows()
                          .game_view("closed-by-b")
                          .pad("B+X", 300)
                          .game_view("latched")
                          .pad("none", 300)
                          .pad("X", 300)
                          .game_view("pressed-again")
                          .key(kKeyE, true, 200)
                          .game_view("keys", kKeyE)
                          .key(kKeyE, false)
                          .pad("none")
                          .quit());
  RunResult r = g.game.run(g.env, std::chrono::seconds(90));
  ASSERT_TRUE(r.finished());
  const std::string record = g.game.record();
  EXPECT_EQ(overlays_shown(record), (std::vector<int>{1, 0})) << record;
  auto views = game_views(record);
  // B closed the list and stays held back, and so does a button pressed with it, until everything
  // is let go; after that the game sees a new press.
  EXPECT_EQ(views["closed-by-b"].xinput, kPadReleased);
  EXPECT_EQ(views["latched"].xinput, kPadReleased);
  EXPECT_EQ(views["latched"].sdl, kSdlReleased);
  EXPECT_EQ(views["pressed-again"].xinput, "buttons 0x4000 triggers 0 0 sticks 0 0 0 0");
  EXPECT_EQ(views["pressed-again"].sdl, "buttons 0x4000 axes 0 0 0 0 0 0");
  // A game key is not one the list reads: it never kept the hold on.
  EXPECT_EQ(views["keys"].keys[kKeyE], 1);
}

TEST(PadHold, AnotherModsSlotIsLeftAloneAndTheRestIsHeld) {
  PadGame g(/*other_mod=*/true);
  g.game.write_script(Script::started()
                          .pad(kListChord, 200)
                          .pad(kPadAll, 1200)
                          .key(kKeyE, true, 200)
                          .windows()
                          .game_view("open", kKeyE)
                          .key(kKeyE, false)
                          .quit());
  RunResult r = g.game.run(g.env, std::chrono::seconds(90));
  ASSERT_TRUE(r.finished());
  const std::string record = g.game.record();
  // padview's XInput slot belongs to the other mod: only its keyboard slot is named.
  EXPECT_EQ(held_lines(g.game.log()),
            (std::vector<std::string>{kHeld + "GetAsyncKeyState in padview.dll",
                                      kHeld + "SDL_GetGamepadButton, SDL_GetGamepadAxis in SDL3.dll"}));
  EXPECT_EQ(overlays_shown(record), std::vector<int>{1}) << record;
  auto views = game_views(record);
  EXPECT_EQ(views["open"].keys[kKeyE], 0);
  // The other mod's detour still leads to the library: the game sees the pad through it.
  EXPECT_EQ(views["open"].xinput, kPadPressed);
  EXPECT_EQ(views["open"].sdl, kSdlReleased);
}

}  // namespace
}  // namespace ach::it
