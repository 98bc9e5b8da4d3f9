#pragma once
// A platform for driving the runtime loop pass by pass: the clock moves only when the test (or a
// sleep of the loop) moves it, and every call that shows something is recorded.
#include <algorithm>
#include <bitset>
#include <string>
#include <vector>

#include "runtime/platform.h"

namespace ach::test {

struct FakePlatform : RuntimePlatform {
  Instant clock = Instant{} + std::chrono::hours(1);
  uint64_t unix = 1'760'000'000;
  Duration pass_cost{};  // how long each pass seems to take
  std::vector<std::string> logs;
  std::vector<Duration> sleeps;
  std::vector<std::string> preferred{"en-US"};
  std::optional<std::filesystem::path> lib_folder;

  WindowId game = 0x1234;
  ClientArea area{0, 0, 1920, 1080, true};
  bool foreground = true;
  std::bitset<256> keys;
  PadsNow pads;

  int windows_created = 0;
  WindowId windows_made_for = 0;
  std::string dpi_line;  // what the platform says when it makes the windows
  std::optional<bool> full_screen = false;  // the system's answer: exclusive full screen or not
  int full_screen_asked = 0;
  int bypass_marked = 0;
  int pad_threads = 0;
  int searches = 0;
  int sounds = 0;
  int toast_hides = 0;
  int list_hides = 0;
  std::vector<bool> holds;
  std::vector<WindowId> others;  // other overlays of the process
  std::vector<WindowId> hidden_others;
  std::vector<WindowId> restored_others;

  struct Pushed {
    OverlayKind window;
    uint32_t width, height;
    int32_t x, y;
    uint8_t alpha;
    Stacking stacking;
    bool partial = false;
    std::vector<PixelRect> changed;
  };
  std::vector<Pushed> pictures;
  // What the list window shows: a partial push changes only its rectangles, as a layered window's
  // dirty-rectangle update does.
  std::vector<uint32_t> list_shown;
  std::bitset<256> keys_read;  // every key asked for since the test last cleared it
  int key_reads = 0;
  size_t list_pushes() const {
    return static_cast<size_t>(std::count_if(pictures.begin(), pictures.end(),
                                             [](const Pushed& p) { return p.window == OverlayKind::List; }));
  }

  void advance(Duration d) { clock += d; }
  void advance_ms(int ms) { clock += std::chrono::milliseconds(ms); }
  bool logged(std::string_view line) const { return std::find(logs.begin(), logs.end(), line) != logs.end(); }

  Instant now() override {
    Instant t = clock;
    clock += pass_cost;  // a pass reads the clock at its start and before it sleeps
    return t;
  }
  uint64_t unix_seconds() override { return unix; }
  void sleep_for(Duration d) override {
    sleeps.push_back(d);
    clock += d;
  }
  void log(std::string_view message) override { logs.emplace_back(message); }
  void mark_input_bypass() override { ++bypass_marked; }
  std::string create_overlay_windows(WindowId game_window) override {
    ++windows_created;
    windows_made_for = game_window;
    return dpi_line;
  }
  std::optional<bool> exclusive_full_screen() override {
    ++full_screen_asked;
    return full_screen;
  }
  std::optional<std::filesystem::path> library_folder() override { return lib_folder; }
  std::vector<std::string> preferred_ui_languages() override { return preferred; }
  void start_pad_threads() override { ++pad_threads; }
  bool start_thread(std::function<void()> body) override { return false; }
  void pump_messages() override {}
  WindowId find_game_window() override {
    ++searches;
    return game;
  }
  void hold_late_pad_library() override {}
  ClientArea read_client_area(WindowId) override { return area; }
  bool is_foreground(WindowId w) override { return foreground && w == game; }
  bool key_down(uint8_t vk) override {
    keys_read.set(vk);
    ++key_reads;
    return keys.test(vk);
  }
  PadsNow poll_pads(Instant) override { return pads; }
  void publish_input_hold(bool hold) override { holds.push_back(hold); }
  void find_other_overlays(std::vector<WindowId>& out) override { out.insert(out.end(), others.begin(), others.end()); }
  void hide_other_overlay(WindowId w) override { hidden_others.push_back(w); }
  void restore_other_overlay(WindowId w) override { restored_others.push_back(w); }
  void push_picture(OverlayKind w, PictureView pic, int32_t x, int32_t y, uint8_t alpha, Stacking st) override {
    pictures.push_back({w, pic.width, pic.height, x, y, alpha, st, pic.partial, {pic.changed.begin(), pic.changed.end()}});
    on_screen[w == OverlayKind::Toast ? 0 : 1] =
        ScreenRect{x, y, static_cast<int32_t>(pic.width), static_cast<int32_t>(pic.height)};
    if (w != OverlayKind::List || !pic.pixels) return;
    const size_t n = static_cast<size_t>(pic.width) * pic.height;
    if (!pic.partial || list_shown.size() != n) {
      list_shown.assign(pic.pixels, pic.pixels + n);
      return;
    }
    for (const PixelRect& r : pic.changed)
      for (uint32_t j = r.y; j < r.y + r.h; ++j)
        std::copy_n(pic.pixels + static_cast<size_t>(j) * pic.width + r.x, r.w, list_shown.begin() + static_cast<std::ptrdiff_t>(j) * pic.width + r.x);
  }
  void hide_overlay(OverlayKind w) override {
    ++(w == OverlayKind::Toast ? toast_hides : list_hides);
    on_screen[w == OverlayKind::Toast ? 0 : 1].reset();
  }
  void play_sound(const NotificationSound&) override { ++sounds; }

  // Souvenirs: whether the system leaves the overlay out of captures, and each read of the screen
  // with the number of toast and list pictures pushed before it. The screen shows the game's paint
  // (game_paint) with our windows over it in kOurs where they are up.
  bool exclusion = false;
  bool screen_readable = true;
  struct Capture {
    ScreenRect rect;
    size_t toast_pushes, list_pushes;
  };
  std::vector<Capture> captures;
  std::optional<ScreenRect> on_screen[2];  // the toast and the list window where shown
  static constexpr uint32_t kOurs = 0x00FF00FFu;
  static uint32_t game_paint(int32_t x, int32_t y) {
    return 0x00200000u | (static_cast<uint32_t>(x) * 7 & 0xFFu) << 8 | (static_cast<uint32_t>(y) * 5 & 0xFFu);
  }
  size_t toast_pushes() const {
    return static_cast<size_t>(std::count_if(pictures.begin(), pictures.end(),
                                             [](const Pushed& p) { return p.window == OverlayKind::Toast; }));
  }
  bool exclude_overlays_from_capture() override { return exclusion; }
  std::optional<ScreenPicture> capture_screen(const ScreenRect& r) override {
    captures.push_back({r, toast_pushes(), list_pushes()});
    if (!screen_readable || r.empty()) return std::nullopt;
    ScreenPicture p;
    p.width = static_cast<uint32_t>(r.width);
    p.height = static_cast<uint32_t>(r.height);
    p.pixels.resize(size_t(p.width) * p.height);
    for (int32_t y = 0; y < r.height; ++y)
      for (int32_t x = 0; x < r.width; ++x) {
        const ScreenRect at{r.left + x, r.top + y, 1, 1};
        const bool ours = (on_screen[0] && on_screen[0]->contains(at)) || (on_screen[1] && on_screen[1]->contains(at));
        p.pixels[size_t(y) * p.width + x] = ours && !exclusion ? kOurs : game_paint(at.left, at.top);
      }
    return p;
  }
};

}  // namespace ach::test
