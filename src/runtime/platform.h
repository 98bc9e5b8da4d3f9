#pragma once
// Everything the runtime loop asks of the system, behind one interface: the Windows shell
// implements it (platform_win.cpp), native tests and the benchmark replace it with a fake whose
// clock they drive, so the loop runs pass by pass without sleeping.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capture/souvenir_worker.h"
#include "input/chord.h"
#include "sound/sound.h"
#include "win/overlay.h"

namespace ach {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

// A top-level window of the process, as the system names it; 0 is no window.
using WindowId = std::uintptr_t;

// The two overlay windows of the runtime.
enum class OverlayKind : uint8_t { Toast, List };

// Where a pushed picture goes in the z-order: topmost, or just below the toast window (so that a
// toast always stays above the list).
enum class Stacking : uint8_t { Topmost, BelowToast };

// A finished frame: premultiplied B, G, R, A units, rows from the top.
struct PictureView {
  const uint32_t* pixels = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  // Set when the window shows the picture pushed before at the same place and size: then only the
  // `changed` rectangles differ from it and only they are sent (none: nothing changed).
  bool partial = false;
  std::span<const PixelRect> changed;
};

// The pads' buttons this pass: the XInput pads' union, and the PlayStation pads' state words
// (low 16 bits the buttons, bit 16 set while at least one such pad is connected).
struct PadsNow {
  PadButtons xinput = 0;
  uint32_t playstation = 0;
  PadButtons down() const { return static_cast<PadButtons>(xinput | (playstation & 0xFFFF)); }
};

class RuntimePlatform {
 public:
  virtual ~RuntimePlatform() = default;

  // Clocks. `now` is monotonic; `unix_seconds` is the wall clock in whole seconds, 0 when the
  // clock cannot be read or lies before the epoch.
  virtual Instant now() = 0;
  virtual uint64_t unix_seconds() = 0;
  virtual void sleep_for(Duration d) = 0;

  // One line of achievements.log.
  virtual void log(std::string_view message) = 0;

  // Thread start: lets this thread's own key and pad reads pass the game input hold.
  virtual void mark_input_bypass() = 0;
  // Registers the window class and creates the toast window, then the list window, once the game
  // window is known: this thread first takes the game window's DPI awareness, where the system has
  // one, so the overlay is drawn in the game's own pixels. Returns the line to log about it (empty
  // for none).
  virtual std::string create_overlay_windows(WindowId game_window) = 0;
  // Whether the system reports a full-screen exclusive Direct3D application now; nothing when it
  // cannot say.
  virtual std::optional<bool> exclusive_full_screen() = 0;
  // The folder that holds this library, when it can be found.
  virtual std::optional<std::filesystem::path> library_folder() = 0;
  // The Windows user's preferred display languages, in order.
  virtual std::vector<std::string> preferred_ui_languages() = 0;
  // The pad finder and readers, started once.
  virtual void start_pad_threads() = 0;
  // Starts a detached thread; false when the system refuses.
  virtual bool start_thread(std::function<void()> body) = 0;

  // Removes and dispatches this thread's pending window messages; never waits.
  virtual void pump_messages() = 0;
  // The game's main window, or 0.
  virtual WindowId find_game_window() = 0;
  // Holds a game pad library that was loaded late (called with every game window search).
  virtual void hold_late_pad_library() = 0;
  // The window's client area in screen pixels; not usable when minimised, gone or too small.
  virtual ClientArea read_client_area(WindowId game_window) = 0;
  virtual bool is_foreground(WindowId window) = 0;

  // Whether a virtual key is down now (the high bit of the asynchronous key state).
  virtual bool key_down(uint8_t vk) = 0;
  // The pads as they are now; `now` is the pass's own clock reading, which paces the scans for
  // pads that are not connected.
  virtual PadsNow poll_pads(Instant now) = 0;
  // The process-wide byte that the game input detours read.
  virtual void publish_input_hold(bool hold) = 0;

  // The process's other visible overlay windows (tool or transparent), appended to `out`.
  virtual void find_other_overlays(std::vector<WindowId>& out) = 0;
  virtual void hide_other_overlay(WindowId window) = 0;
  // Shows a window hidden above again without activating it, if it still exists.
  virtual void restore_other_overlay(WindowId window) = 0;

  // Shows a picture in one of the two overlay windows at screen position (x, y), alpha 0..255.
  virtual void push_picture(OverlayKind window, PictureView picture, int32_t x, int32_t y, uint8_t alpha,
                            Stacking stacking) = 0;
  virtual void hide_overlay(OverlayKind window) = 0;

  // Plays the notification sound asynchronously; the sound outlives the call (the runtime keeps it).
  virtual void play_sound(const NotificationSound& sound) = 0;

  // Souvenirs. Asks the system to leave both overlay windows out of screen captures (called once,
  // after they are made); false where it cannot, and souvenirs are then taken before a toast shows.
  virtual bool exclude_overlays_from_capture() { return false; }
  // What the screen shows over the rectangle (screen pixels), or nothing. Called on the runtime
  // thread and on the souvenir thread.
  virtual std::optional<ScreenPicture> capture_screen(const ScreenRect& rect) { return std::nullopt; }
};

}  // namespace ach
