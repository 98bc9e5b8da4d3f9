#pragma once
// The two click-through layered windows "QuonAchievements", the game window search and pushing
// finished frames. Windows build only; everything runs on the runtime thread.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "win/overlay.h"

namespace ach {

struct OverlayWindows {
  HWND toast = nullptr;
  HWND list = nullptr;
};

// Registers the class (a failure such as an existing registration is ignored) and creates the
// toast window and then the list window, invisible, owned by the process's main module.
OverlayWindows create_overlay_windows();
// Gives this thread the game window's DPI awareness context, so that the overlay's windows made
// after it are drawn in the game's own pixels and its coordinates are the game's; where the system
// has no such contexts, the thread stays as it is. Returns the line that names both, e.g.
// "overlay windows made for the game window: DPI awareness per-monitor v2, the overlay's per-monitor v2".
std::string adopt_dpi_awareness_of(HWND game_window);
// The calling thread's DPI awareness context (null where the system has none), and giving the
// calling thread such a context, which returns the one it had: another thread that works in the
// overlay's coordinates takes the runtime thread's.
DPI_AWARENESS_CONTEXT thread_dpi_awareness();
DPI_AWARENESS_CONTEXT take_dpi_awareness(DPI_AWARENESS_CONTEXT context);
// Whether the system reports a full-screen exclusive Direct3D application now
// (SHQueryUserNotificationState); nothing when it cannot say.
std::optional<bool> exclusive_full_screen_now();

// Whether a window is one of the two created above (the window searches skip them).
bool is_overlay_window(HWND window);
// Destroys the two windows if this thread made them (a runtime whose start failed).
void destroy_overlay_windows();

// Removes and dispatches every message waiting for this thread; never waits.
void pump_messages();

// This process's visible top-level window with the largest client area, skipping the overlays and
// tool or transparent windows; none when no window has an area.
HWND find_game_window();

// The client area in screen coordinates; not usable when minimised, gone or under 101 pixels.
ClientArea read_client_area(HWND game_window);

// This process's visible tool or transparent top-level windows other than the two overlays.
std::vector<HWND> find_other_overlays();
// Hides another overlay without waiting on its thread.
void hide_other_overlay(HWND window);
// Shows a hidden overlay again without activating it, if it still exists.
void restore_other_overlay(HWND window);

// Shows a premultiplied BGRA picture (rows top to bottom) at screen position (x, y) with the
// constant alpha, placed in the z-order after `insert_after` (HWND_TOPMOST or the toast window).
// A failed bitmap leaves the window's previous picture. With `changed`, the window already shows
// this picture outside those rectangles (same place, same size): only the box around them is
// copied and updated (the layered window's dirty rectangle, one update), and none only places the
// window. Returns the picture bytes sent.
size_t push_picture(HWND window, const uint32_t* pixels, uint32_t width, uint32_t height, int32_t x, int32_t y,
                    uint8_t alpha, HWND insert_after, const std::span<const PixelRect>* changed = nullptr);

// What the pushes to one window have sent: pushes, picture bytes in all and in the last push.
struct PushCount {
  uint64_t pushes = 0;
  uint64_t bytes = 0;
  uint64_t last_bytes = 0;
};
PushCount push_count(HWND window);

// Hides an overlay window.
void hide(HWND window);

// Whether the window is the foreground window.
bool is_foreground(HWND window);

}  // namespace ach
