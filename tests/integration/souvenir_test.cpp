// Souvenirs in the stand-in game, which paints a known picture (bands of a dusk sky): an unlock
// saves one PNG of the client area as the game painted it, without the toast; a quiet import, a
// Test notification and screenshots = off save none; and the xbox list shows a souvenir in the
// selected achievement's details. The files are read back with the system's imaging component,
// not with the overlay's own code.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "capture/souvenir_name.h"
#include "gfx/png_write.h"
#include "integration/harness.h"
#include "integration/screen.h"
#include "pack/decode.h"
#include "pack/pack.h"

namespace ach::it {
namespace {

constexpr int kF11 = 0x7A, kTab = 0x09, kDown = 0x28, kEnter = 0x0D;
const char kOneUnlocked[] = "# id percent unlocked_unix\n2 100 1700000000\n";
const char kUnlock5[] = "string-text {\"progressUpdate\":{\"achievements\":[{\"id\":\"5\",\"percentComplete\":100}]}}\n";

// The stand-in game's paint at (x, y) of a client area `h` high, as R, G, B.
void sky_at(int y, int h, uint8_t out[3]) {
  const int band = y - y % 4;
  const int t = h ? band * 255 / h : 0;
  out[0] = static_cast<uint8_t>(40 + t / 3);
  out[1] = static_cast<uint8_t>(60 + t / 4);
  out[2] = static_cast<uint8_t>(110 - t / 4);
}

std::vector<fs::path> souvenirs(const GameFolder& game) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(game.data() / "screenshots", ec), end; !ec && it != end; it.increment(ec))
    out.push_back(it->path());
  return out;
}

// How many pixels of a souvenir of the client area differ from the stand-in's paint: in all and
// inside each of the windows given (screen pixels), and how many of the picture lie inside them.
struct NotTheGame {
  int off = 0;
  std::vector<int> off_inside, inside;
  std::string first;
};
NotTheGame compare_with_paint(const Image& img, const Placed& client, const std::vector<Placed>& windows) {
  NotTheGame r;
  r.off_inside.assign(windows.size(), 0);
  r.inside.assign(windows.size(), 0);
  for (int y = 0; y < client.h; ++y) {
    uint8_t want[3];
    sky_at(y, client.h, want);
    for (int x = 0; x < client.w; ++x) {
      uint8_t got[4];
      std::memcpy(got, &img.pixels[static_cast<size_t>(y) * client.w + x], 4);
      const bool same = got[0] == want[0] && got[1] == want[1] && got[2] == want[2] && got[3] == 255;
      r.off += !same;
      if (!same && r.first.empty()) r.first = std::to_string(x) + "," + std::to_string(y);
      for (size_t i = 0; i < windows.size(); ++i) {
        const Placed& w = windows[i];
        const bool in = client.x + x >= w.x && client.x + x < w.x + w.w && client.y + y >= w.y && client.y + y < w.y + w.h;
        r.inside[i] += in;
        r.off_inside[i] += in && !same;
      }
    }
  }
  return r;
}

bool logged(const GameFolder& game, const std::string& prefix) {
  for (const std::string& m : log_messages(game.log()))
    if (m.rfind(prefix, 0) == 0) return true;
  return false;
}

TEST(SouvenirsInGame, AnUnlockSavesTheClientAreaWithoutTheToast) {
  GameFolder game;
  write_file(game.data() / "progress.txt", kOneUnlocked);
  write_file(game.data() / "config.ini", "sound = off\n");
  game.write_script(std::string("wait 1500\n") + kUnlock5 + "await-overlay shown 3000\nwait 300\nwindows\nwait 2500\nquit\n");
  const uint64_t before = static_cast<uint64_t>(std::time(nullptr));
  ASSERT_TRUE(game.run(game.default_env()).finished());
  const uint64_t after = static_cast<uint64_t>(std::time(nullptr));
  const std::string record = game.record();
  ASSERT_EQ(record.find("missed"), std::string::npos) << "the toast showed\n" << record;
  const std::vector<WindowsSeen> seen = windows_seen(record);
  ASSERT_EQ(seen.size(), 1u) << record;
  ASSERT_FALSE(seen[0].overlays.empty()) << "the toast was on the screen\n" << record;
  const Placed client = seen[0].client;
  const Placed toast = seen[0].overlays[0];
  EXPECT_TRUE(logged(game, "souvenirs: ")) << game.log();

  const std::vector<fs::path> files = souvenirs(game);
  ASSERT_EQ(files.size(), 1u) << game.log();
  const std::string name = to_utf8(files[0].filename().wstring());
  auto key = parse_souvenir_file_name(name);
  ASSERT_TRUE(key) << name;
  EXPECT_EQ(key->id, 5u);
  EXPECT_GE(key->unix_seconds, before);
  EXPECT_LE(key->unix_seconds, after);
  const Pack pack = load_pack(std::nullopt, 0);
  EXPECT_EQ(name, souvenir_file_name(key->unix_seconds, 5, pack.names.at(5).name));

  std::optional<Image> img = decode_image_file(files[0]);
  ASSERT_TRUE(img) << name;
  ASSERT_EQ(static_cast<int>(img->width), client.w);
  ASSERT_EQ(static_cast<int>(img->height), client.h);
  const NotTheGame r = compare_with_paint(*img, client, {toast});
  EXPECT_GT(r.inside[0], 1000) << "the toast lies over the client area";
  EXPECT_EQ(r.off_inside[0], 0) << "the toast is not in the picture";
  // Another program's window over the game (tests run side by side) may cover a little of it.
  EXPECT_LT(r.off, client.w * client.h / 100) << "first different pixel at " << r.first;
}

TEST(SouvenirsInGame, TheListOpenedAtOnceIsNotInThePictureWhateverTheScreenReadTakes) {
  // The souvenir thread's read of the screen made slow: within what the list waits for, and far
  // beyond it (then the picture is taken again once the list and the toast are gone).
  for (const char* stall : {"250", "1500"}) {
    SCOPED_TRACE(stall);
    GameFolder game(std::string("SouvenirsInGame.ListAtOnce-") + stall);
    write_file(game.data() / "progress.txt", kOneUnlocked);
    write_file(game.data() / "config.ini", "sound = off\n");
    game.write_script(std::string("wait 1500\n") + kUnlock5 + "await-overlay shown 3000\n" + key_tap(kF11) +
                      "wait 1500\nwindows\n" + key_tap(kF11) + "wait 9000\nquit\n");
    Env env = game.default_env();
    env.set("STANDIN_SCREEN_READ_STALL_MS", stall);
    ASSERT_TRUE(game.run(env).finished());
    const std::vector<WindowsSeen> seen = windows_seen(game.record());
    ASSERT_EQ(seen.size(), 1u) << game.record();
    ASSERT_EQ(seen[0].overlays.size(), 2u) << "the toast and the list\n" << game.record();
    const std::vector<fs::path> files = souvenirs(game);
    ASSERT_EQ(files.size(), 1u) << game.log();
    std::optional<Image> img = decode_image_file(files[0]);
    ASSERT_TRUE(img);
    const Placed client = seen[0].client;
    ASSERT_EQ(static_cast<int>(img->width), client.w);
    const NotTheGame r = compare_with_paint(*img, client, seen[0].overlays);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(r.off_inside[i], 0) << "window " << i << " is not in the picture";
    EXPECT_LT(r.off, client.w * client.h / 100) << "first different pixel at " << r.first;
  }
}

TEST(SouvenirsInGame, NoneForAQuietImportATestNotificationOrWithScreenshotsOff) {
  struct Case {
    const char* what;
    const char* progress;
    const char* config;
    std::string script;
    const char* sign;  // the log line that says the run did what it should
  };
  const std::string settings_test = key_tap(kF11) + key_tap(kTab, 4) + key_tap(kDown, 11) + key_tap(kEnter);
  const Case cases[] = {
      {"quiet import", nullptr, "sound = off\n", kUnlock5, "unlocked 5 (import)"},
      {"Test notification", kOneUnlocked, "sound = off\n", settings_test, "souvenirs: "},
      {"screenshots = off", kOneUnlocked, "sound = off\nscreenshots = off\n", kUnlock5, "unlocked 5"},
  };
  for (const Case& c : cases) {
    GameFolder game(std::string("SouvenirsInGame.None-") + std::to_string(&c - cases));
    if (c.progress) write_file(game.data() / "progress.txt", c.progress);
    write_file(game.data() / "config.ini", c.config);
    // A quiet import shows no toast: there the wait for one may run out.
    const bool quiet = std::string(c.what) == "quiet import";
    game.write_script("wait 1500\n" + c.script + "await-overlay shown 3000" + (quiet ? " optional" : "") +
                      "\nwait 2500\nquit\n");
    ASSERT_TRUE(game.run(game.default_env()).finished()) << c.what;
    EXPECT_TRUE(logged(game, c.sign)) << c.what << "\n" << game.log();
    if (!quiet) {
      EXPECT_EQ(game.record().find("missed"), std::string::npos) << c.what << ": a toast showed\n" << game.record();
    }
    EXPECT_TRUE(souvenirs(game).empty()) << c.what;
  }
}

TEST(SouvenirsInGame, TheXboxListShowsTheSelectedOnesSouvenir) {
  GameFolder game;
  write_file(game.data() / "progress.txt", "# id percent unlocked_unix\n5 100 1790000000\n");
  write_file(game.data() / "config.ini", "sound = off\ntheme = xbox\n");
  // A souvenir of id 5 in plain magenta, written by a PNG writer that is not the overlay's encoder.
  std::vector<uint8_t> magenta(640 * 360 * 4);
  for (size_t i = 0; i < magenta.size(); i += 4) magenta[i] = 255, magenta[i + 1] = 0, magenta[i + 2] = 255, magenta[i + 3] = 255;
  fs::create_directories(game.data() / "screenshots");
  ASSERT_TRUE(write_png_file(game.data() / "screenshots" / to_wide(souvenir_file_name(1790000000, 5, "x")), 640, 360,
                             magenta.data()));
  // The Unlocked tab: id 5 is its first and selected row.
  game.write_script("wait 1500\n" + key_tap(kF11) + key_tap(kTab) + "wait 1200\nwindows\nshot list\nquit\n");
  ASSERT_TRUE(game.run(game.default_env()).finished());
  const std::vector<WindowsSeen> seen = windows_seen(game.record());
  ASSERT_EQ(seen.size(), 1u) << game.record();
  auto list = largest_overlay(seen[0]);
  ASSERT_TRUE(list) << game.record();
  auto shot = read_shot(game.dir() / "list.bmp");
  ASSERT_TRUE(shot);
  // The details' picture place (60, 338, 305 × 172 design units), away from its badge corner.
  const float s = static_cast<float>(list->w) / 1440.0f;
  int magenta_px = 0, total = 0;
  for (int y = static_cast<int>(360 * s); y < static_cast<int>(440 * s); ++y)
    for (int x = static_cast<int>(150 * s); x < static_cast<int>(340 * s); ++x) {
      const uint8_t* p = shot->at(list->x + x, list->y + y);  // B, G, R
      magenta_px += p[2] > 240 && p[1] < 15 && p[0] > 240;
      ++total;
    }
  EXPECT_GT(magenta_px, total * 95 / 100) << magenta_px << " of " << total;
  // And nowhere else on the page.
  int elsewhere = 0;
  for (int y = 0; y < list->h; y += 3)
    for (int x = static_cast<int>(400 * s); x < list->w; x += 3) {
      const uint8_t* p = shot->at(list->x + x, list->y + y);
      elsewhere += p[2] > 240 && p[1] < 15 && p[0] > 240;
    }
  EXPECT_EQ(elsewhere, 0);
}

}  // namespace
}  // namespace ach::it
