#include "capture/capture_win.h"

#include <cstring>

namespace ach {

bool exclude_window_from_capture(HWND window) {
  constexpr DWORD kExcludeFromCapture = 0x00000011;  // WDA_EXCLUDEFROMCAPTURE
  if (!window || !SetWindowDisplayAffinity(window, kExcludeFromCapture)) return false;
  // Older systems take the value as WDA_MONITOR (the window captured black) or refuse it; only a
  // system that reads it back as set leaves the window out.
  DWORD now = 0;
  return GetWindowDisplayAffinity(window, &now) && now == kExcludeFromCapture;
}

std::optional<ScreenPicture> capture_screen_area(int32_t left, int32_t top, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return std::nullopt;
  HDC screen = GetDC(nullptr);
  if (!screen) return std::nullopt;
  std::optional<ScreenPicture> out;
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;  // rows from the top
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = mem ? CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (dib && bits) {
    HGDIOBJ old = SelectObject(mem, dib);
    // No CAPTUREBLT: the overlay's own layered windows are not asked for.
    const bool ok = BitBlt(mem, 0, 0, width, height, screen, left, top, SRCCOPY) != 0;
    GdiFlush();
    SelectObject(mem, old);
    if (ok) {
      try {
        ScreenPicture pic;
        pic.width = static_cast<uint32_t>(width);
        pic.height = static_cast<uint32_t>(height);
        pic.pixels.resize(size_t(pic.width) * pic.height);
        std::memcpy(pic.pixels.data(), bits, pic.pixels.size() * 4);
        out = std::move(pic);
      } catch (...) {
      }
    }
  }
  if (dib) DeleteObject(dib);
  if (mem) DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return out;
}

}  // namespace ach
