// Reading the screen for souvenirs (Windows build only).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "capture/png_encode.h"

namespace ach {

// Asks the system to leave the window out of every screen capture (Windows 10 2004 and later);
// true only when the system says the window now has that setting.
bool exclude_window_from_capture(HWND window);

// What the screen shows over the rectangle (screen pixels); nothing when it cannot be read.
std::optional<ScreenPicture> capture_screen_area(int32_t left, int32_t top, int32_t width, int32_t height);

}  // namespace ach
