// The toast window seen from outside the game, as a player would: after an unlock report it appears
// inside the game's client area at the theme's place, moves into place, stays for toast_seconds
// and goes; a minimised game or a client area too small shows nothing, and a queued toast shows
// once the game is back.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "integration/harness.h"

namespace ach::it {
namespace {

using Clock = std::chrono::steady_clock;

const char kUnlock[] = "string-text {\"progressUpdate\":{\"achievements\":[{\"id\":\"1\",\"percentComplete\":100}]}}\n";

struct Sample {
  float t = 0;  // seconds since watching began
  bool game_found = false;
  bool game_iconic = false;
  RECT client{};  // screen coordinates
  bool toast_visible = false;
  RECT toast{};
  COLORREF pill = CLR_INVALID;  // a point inside the toast's body, read from the screen
};

struct Finder {
  HWND game = nullptr;
  std::vector<HWND> overlays;
};

BOOL CALLBACK find_step(HWND w, LPARAM p) {
  auto* f = reinterpret_cast<Finder*>(p);
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  if (std::wstring(cls) == L"StandinGame") f->game = w;
  if (std::wstring(cls) == L"QuonAchievements") f->overlays.push_back(w);
  return TRUE;
}

// Watches the screen every 15 ms while the game runs, on a thread of the test process.
class Watcher {
 public:
  Watcher() : start_(Clock::now()), thread_([this] { loop(); }) {}
  ~Watcher() { stop(); }
  void stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<Sample> samples() {
    std::lock_guard<std::mutex> lock(mutex_);
    return samples_;
  }

 private:
  void loop() {
    HDC screen = GetDC(nullptr);
    while (!done_) {
      Sample s;
      s.t = std::chrono::duration<float>(Clock::now() - start_).count();
      Finder f;
      EnumWindows(find_step, reinterpret_cast<LPARAM>(&f));
      // A window read at the moment its game ends may be gone between two calls (a loaded
      // machine can stop this thread there for a while): what a call could not read is not seen.
      RECT r{};
      POINT o{0, 0};
      if (f.game && GetClientRect(f.game, &r) && ClientToScreen(f.game, &o)) {
        s.game_found = true;
        s.game_iconic = IsIconic(f.game);
        s.client = RECT{o.x, o.y, o.x + r.right, o.y + r.bottom};
      }
      DWORD game_pid = 0;
      if (s.game_found) GetWindowThreadProcessId(f.game, &game_pid);
      for (HWND w : f.overlays) {
        // Only the game's own overlays: other tests may show windows of the same class meanwhile.
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (!s.game_found || pid != game_pid || !IsWindowVisible(w)) continue;
        RECT toast{};
        if (!GetWindowRect(w, &toast)) continue;
        s.toast_visible = true;
        s.toast = toast;
        // Design point (440, 105) of the own pill: below the name, left of the ring.
        float k = static_cast<float>(s.toast.right - s.toast.left) / 576.0f;
        s.pill = GetPixel(screen, s.toast.left + static_cast<int>(440 * k), s.toast.top + static_cast<int>(105 * k));
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        samples_.push_back(s);
      }
      Sleep(15);
    }
    ReleaseDC(nullptr, screen);
  }

  Clock::time_point start_;
  std::atomic<bool> done_{false};
  std::mutex mutex_;
  std::vector<Sample> samples_;
  std::thread thread_;
};

GameFolder returning_player(const std::string& config) {
  GameFolder game;
  // A record that exists: no quiet first-run import, so an unlock shows its toast.
  write_file(game.data() / "progress.txt", "# id percent unlocked_unix\n");
  if (!config.empty()) write_file(game.data() / "config.ini", config);
  return game;
}

std::vector<Sample> visible(const std::vector<Sample>& all) {
  std::vector<Sample> out;
  for (const Sample& s : all)
    if (s.toast_visible) out.push_back(s);
  return out;
}

TEST(ToastWindow, AppearsInTheClientAreaMovesInStaysAndGoes) {
  GameFolder game = returning_player("theme = own\ntoast_seconds = 5.5\n");
  game.write_script(std::string("wait 2000\n") + kUnlock + "wait 9000\nquit\n");
  Watcher watch;
  RunResult r = game.run(game.default_env());
  watch.stop();
  EXPECT_TRUE(r.finished());
  std::vector<Sample> all = watch.samples();
  std::vector<Sample> shown = visible(all);
  ASSERT_GT(shown.size(), 20u) << game.log();

  // On screen for enter + hold + exit fade: 0.3 + 5.5 + 0.45 s (sampled every 15 ms or so; the
  // game's own start and Wine's scheduling blur the ends a little).
  float life = shown.back().t - shown.front().t;
  EXPECT_GT(life, 6.25f - 0.5f) << life;
  EXPECT_LT(life, 6.25f + 0.5f) << life;
  // One stretch: no gap while it shows.
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_LT(shown[i].t - shown[i - 1].t, 0.5f) << shown[i].t;

  // Bottom centre of the client area, rising into place.
  const Sample& last = shown.back();
  const RECT c = last.client;
  const int cw = c.right - c.left, ch = c.bottom - c.top;
  const int tw = last.toast.right - last.toast.left, th = last.toast.bottom - last.toast.top;
  const float scale = std::clamp(static_cast<float>(ch) / 1080.0f, 0.6f, 2.0f);
  EXPECT_EQ(tw, static_cast<int>(std::ceil(576 * scale)));
  EXPECT_EQ(th, static_cast<int>(std::ceil(132 * scale)));
  EXPECT_EQ(last.toast.left, c.left + (cw - tw) / 2);
  const int settled_top = c.bottom - (static_cast<int>(0.06f * static_cast<float>(ch)) + th);
  EXPECT_EQ(last.toast.top, settled_top);
  // Still rising when first seen, if the watcher kept pace then (a loaded machine can miss the
  // 0.2 s in which the slide is visible).
  auto first = std::find_if(all.begin(), all.end(), [](const Sample& s) { return s.toast_visible; });
  if (first != all.begin() && first->t - std::prev(first)->t < 0.06f) {
    EXPECT_GT(first->toast.top, settled_top);
  }
  for (const Sample& s : shown) {
    EXPECT_GE(s.toast.left, c.left);
    EXPECT_LE(s.toast.right, c.right);
    EXPECT_GE(s.toast.top, c.top);
    EXPECT_LE(s.toast.bottom, c.bottom + static_cast<int>(26 * scale));
  }
  // During the hold the toast's dark body is really on the screen.
  int dark = 0, checked = 0;
  for (const Sample& s : shown) {
    if (s.t - shown.front().t < 1.5f || s.t - shown.front().t > 5.0f || s.pill == CLR_INVALID) continue;
    ++checked;
    if (GetRValue(s.pill) < 70 && GetGValue(s.pill) < 70 && GetBValue(s.pill) < 80) ++dark;
  }
  EXPECT_GT(checked, 10);
  EXPECT_GT(dark, checked * 3 / 4) << "toast body not seen on the screen";
}

TEST(ToastWindow, MinimisedGameShowsNothingUntilRestored) {
  GameFolder game = returning_player("theme = playstation\n");
  game.write_script(std::string("wait 2000\nminimize\nwait 800\n") + kUnlock + "wait 3000\nrestore\nwait 2500\nquit\n");
  Watcher watch;
  RunResult r = game.run(game.default_env());
  watch.stop();
  EXPECT_TRUE(r.finished());
  std::vector<Sample> all = watch.samples();
  int iconic = 0;
  for (const Sample& s : all) {
    if (s.game_iconic) {
      ++iconic;
      EXPECT_FALSE(s.toast_visible) << "toast shown over a minimised game at " << s.t;
    }
  }
  ASSERT_GT(iconic, 20) << "the game was never seen minimised";
  std::vector<Sample> shown = visible(all);
  ASSERT_FALSE(shown.empty()) << "the queued toast did not show after the restore\n" << game.log();
  // playstation: top right of the client area.
  const Sample& last = shown.back();
  const int cw = last.client.right - last.client.left, ch = last.client.bottom - last.client.top;
  EXPECT_EQ(last.toast.top, last.client.top + static_cast<int>(0.035f * static_cast<float>(ch)));
  EXPECT_EQ(last.toast.right, last.client.right - static_cast<int>(0.025f * static_cast<float>(cw)));
}

TEST(ToastWindow, ClientAreaTooNarrowShowsNothing) {
  GameFolder game = returning_player("theme = xbox\n");
  game.write_script(std::string("wait 1500\nresize 100 800\nwait 800\n") + kUnlock +
                    "wait 3000\nresize 1280 720\nwait 2500\nquit\n");
  Watcher watch;
  RunResult r = game.run(game.default_env());
  watch.stop();
  EXPECT_TRUE(r.finished());
  std::vector<Sample> all = watch.samples();
  int narrow = 0;
  for (const Sample& s : all) {
    if (!s.game_found || s.client.right - s.client.left >= 101) continue;
    ++narrow;
    EXPECT_FALSE(s.toast_visible) << "toast shown over a client area " << (s.client.right - s.client.left) << " wide";
  }
  ASSERT_GT(narrow, 20) << "the game window never became narrow";
  std::vector<Sample> shown = visible(all);
  ASSERT_FALSE(shown.empty()) << "the waiting toast did not show once the area was large again\n" << game.log();
  EXPECT_GE(shown.front().client.right - shown.front().client.left, 101);
}

}  // namespace
}  // namespace ach::it
