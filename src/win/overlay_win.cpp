/*
 * Draws finished pictures on two layered, click-through popups whose handles sit in file-level
 * globals. Creation has to come before the window searches, because is_overlay_window compares
 * against those globals to keep our own windows out of the results. Both searches run a callback
 * over the top-level windows and pass their result object through the LPARAM. The game window
 * found that way goes to read_client_area for its place on screen, and push_picture then moves,
 * fills and shows an overlay in one call.
 */
#include "win/overlay_win.h"

#include <cstring>

namespace ach {
namespace {

constexpr wchar_t kClassName[] = L"QuonAchievements";
constexpr DWORD kExStyle = WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE;
static_assert(kExStyle == 0x080800A8);

// Written once on the runtime thread before any enumeration runs there.
HWND g_toast = nullptr;
HWND g_list = nullptr;

LRESULT CALLBACK overlay_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcW(window, message, w, l);
}

bool own_process(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid == GetCurrentProcessId();
}

// Either flag alone is enough. A failed style read gives 0, so such a window counts as an ordinary
// one.
bool overlay_style(HWND window) {
  LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
  return (ex & (WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT)) != 0;
}

struct GameSearch {
  HWND best = nullptr;
  int64_t best_area = 0;
};

BOOL CALLBACK game_search_step(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<GameSearch*>(param);
  if (!own_process(window) || !IsWindowVisible(window) || is_overlay_window(window) || overlay_style(window))
    return TRUE;
  RECT r{};
  if (!GetClientRect(window, &r)) return TRUE;
  // Both sides are widened before the multiplication, so the product cannot overflow 32 bits.
  int64_t area = static_cast<int64_t>(r.right - r.left) * static_cast<int64_t>(r.bottom - r.top);
  // Strictly larger only, so the first of equal windows stays; an empty area is never kept.
  if (area > search->best_area) {
    search->best_area = area;
    search->best = window;
  }
  // The enumeration has to run to its end, since a later window may be larger.
  return TRUE;
}

// Uses the tests of game_search_step with the style test reversed, so a visible window of this
// process that is not ours fits one search or the other, not both.
BOOL CALLBACK overlay_search_step(HWND window, LPARAM param) {
  auto* found = reinterpret_cast<std::vector<HWND>*>(param);
  if (own_process(window) && IsWindowVisible(window) && !is_overlay_window(window) && overlay_style(window))
    found->push_back(window);
  return TRUE;
}

}  // namespace

OverlayWindows create_overlay_windows() {
  HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = overlay_proc;
  wc.hInstance = module;
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);  // an earlier registration of the same class is fine
  auto make = [&] {
    // Without WS_VISIBLE the 1x1 window stays hidden until push_picture gives it a picture and a
    // size. A failed creation leaves a null handle, which push_picture and hide ignore.
    return CreateWindowExW(kExStyle, kClassName, kClassName, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, module,
                           nullptr);
  };
  g_toast = make();
  g_list = make();
  return {g_toast, g_list};
}

void destroy_overlay_windows() {
  for (HWND* w : {&g_toast, &g_list}) {
    // Windows lets only the creating thread destroy a window. On another thread the handle is
    // kept, so is_overlay_window still recognises it.
    if (*w && GetWindowThreadProcessId(*w, nullptr) == GetCurrentThreadId()) {
      DestroyWindow(*w);
      *w = nullptr;
    }
  }
}

bool is_overlay_window(HWND window) { return window && (window == g_toast || window == g_list); }

void pump_messages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

HWND find_game_window() {
  GameSearch search;
  EnumWindows(game_search_step, reinterpret_cast<LPARAM>(&search));
  return search.best;
}

ClientArea read_client_area(HWND game_window) {
  ClientArea area;
  // Each early return hands back the default area, with usable false.
  if (!game_window || !IsWindow(game_window) || IsIconic(game_window)) return area;
  RECT r{};
  if (!GetClientRect(game_window, &r)) return area;
  // A client rectangle starts at (0, 0) in its own coordinates, so the screen position comes from
  // converting that corner.
  POINT origin{0, 0};
  if (!ClientToScreen(game_window, &origin)) return area;
  area.left = origin.x;
  area.top = origin.y;
  area.width = r.right - r.left;
  area.height = r.bottom - r.top;
  area.usable = area_usable(area.width, area.height);
  return area;
}

std::vector<HWND> find_other_overlays() {
  std::vector<HWND> found;
  EnumWindows(overlay_search_step, reinterpret_cast<LPARAM>(&found));
  return found;
}

void hide_other_overlay(HWND window) { ShowWindowAsync(window, SW_HIDE); }

void restore_other_overlay(HWND window) {
  if (IsWindow(window)) ShowWindowAsync(window, SW_SHOWNA);
}

void push_picture(HWND window, const uint32_t* pixels, uint32_t width, uint32_t height, int32_t x, int32_t y,
                  uint8_t alpha, HWND insert_after) {
  if (!window || !pixels || width == 0 || height == 0) return;
  HDC dc = CreateCompatibleDC(nullptr);  // compatible with the screen
  if (!dc) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(dc);
    return;
  }
  // Rows of 32-bit pixels need no padding, so one copy covers the picture: 300 by 100 pixels are
  // 120000 bytes.
  std::memcpy(bits, pixels, static_cast<size_t>(width) * height * 4);
  HGDIOBJ old = SelectObject(dc, bitmap);

  POINT dst{x, y};
  SIZE size{static_cast<LONG>(width), static_cast<LONG>(height)};
  POINT src{0, 0};
  // The constant alpha scales each pixel's own alpha: 128 shows an opaque pixel at about half
  // strength.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
  UpdateLayeredWindow(window, nullptr, &dst, &size, dc, &src, 0, &blend, ULW_ALPHA);
  // Shown only after the picture is set, so the window does not appear with old content. Position
  // and size were already applied by the call above.
  SetWindowPos(window, insert_after, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);

  // GDI does not delete a bitmap that is still selected into a context, so the old one goes back
  // first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

void hide(HWND window) {
  if (window) ShowWindow(window, SW_HIDE);
}

// GetForegroundWindow can return null, which would otherwise equal a null window.
bool is_foreground(HWND window) { return window && GetForegroundWindow() == window; }

}  // namespace ach
