// Real windows under Wine (and Xvfb): the search, the client area and the layered pushes.
#include "win/overlay_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

namespace ach {
namespace {

LRESULT CALLBACK plain_proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

HWND make_window(int w, int h, DWORD ex = 0, bool show = true) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = plain_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OverlayTestWindow";
    RegisterClassW(&wc);
    registered = true;
  }
  RECT r{0, 0, w, h};
  AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, ex);
  HWND win = CreateWindowExW(ex, L"OverlayTestWindow", L"test", WS_OVERLAPPEDWINDOW, 40, 30, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (show) ShowWindow(win, SW_SHOWNOACTIVATE);
  pump_messages();
  return win;
}

void settle() {
  for (int i = 0; i < 10; ++i) {
    pump_messages();
    Sleep(10);
  }
}

class OverlayWindowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { windows_ = create_overlay_windows(); }
  static OverlayWindows windows_;
};
OverlayWindows OverlayWindowsTest::windows_;

TEST_F(OverlayWindowsTest, CreatedInvisibleClickThroughAndNamed) {
  for (HWND w : {windows_.toast, windows_.list}) {
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(GetWindowLongPtrW(w, GWL_EXSTYLE) & 0x080800A8, 0x080800A8);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE)) & WS_POPUP, static_cast<DWORD>(WS_POPUP));
    wchar_t name[64] = {};
    GetClassNameW(w, name, 64);
    EXPECT_STREQ(name, L"QuonAchievements");
    GetWindowTextW(w, name, 64);
    EXPECT_STREQ(name, L"QuonAchievements");
  }
  EXPECT_NE(windows_.toast, windows_.list);
  EXPECT_TRUE(is_overlay_window(windows_.toast));
  // A second creation (class already registered) still gives working windows.
  OverlayWindows again = create_overlay_windows();
  EXPECT_NE(again.toast, nullptr);
  DestroyWindow(again.toast);
  DestroyWindow(again.list);
  windows_ = create_overlay_windows();  // keep process-wide handles pointing at live windows
}

TEST_F(OverlayWindowsTest, GameSearchPicksLargestOrdinaryWindow) {
  HWND launcher = make_window(300, 200);
  HWND main = make_window(1200, 700);
  HWND tool = make_window(1500, 900, WS_EX_TOOLWINDOW);
  HWND clear = make_window(1550, 950, WS_EX_TRANSPARENT);  // click-through: another mod's overlay
  HWND hidden = make_window(1600, 1000, 0, false);
  // Overlays never count, even when pushed large (fully transparent here, so that other tests
  // sharing the display see nothing of it).
  std::vector<uint32_t> big(1700 * 1000, 0u);
  push_picture(windows_.list, big.data(), 1700, 1000, 0, 0, 0, HWND_TOPMOST);
  settle();
  EXPECT_EQ(find_game_window(), main);

  // The overlay-style window is found as another overlay; the ordinary ones are not.
  std::vector<HWND> others = find_other_overlays();
  EXPECT_NE(std::find(others.begin(), others.end(), tool), others.end());
  EXPECT_NE(std::find(others.begin(), others.end(), clear), others.end());
  EXPECT_EQ(std::find(others.begin(), others.end(), main), others.end());
  EXPECT_EQ(std::find(others.begin(), others.end(), windows_.list), others.end());

  hide_other_overlay(tool);
  settle();
  EXPECT_FALSE(IsWindowVisible(tool));
  restore_other_overlay(tool);
  settle();
  EXPECT_TRUE(IsWindowVisible(tool));
  DestroyWindow(tool);
  restore_other_overlay(tool);  // gone meanwhile: nothing happens
  DestroyWindow(clear);

  hide(windows_.list);
  DestroyWindow(main);
  settle();
  EXPECT_EQ(find_game_window(), launcher);
  DestroyWindow(launcher);
  DestroyWindow(hidden);
  settle();

  // Two windows of equal area: the one met first in the enumeration stays.
  HWND twin_a = make_window(900, 600);
  HWND twin_b = make_window(900, 600);
  settle();
  std::vector<HWND> order;
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&order));
  auto pos = [&](HWND w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
  EXPECT_EQ(find_game_window(), pos(twin_a) < pos(twin_b) ? twin_a : twin_b);
  DestroyWindow(twin_a);
  DestroyWindow(twin_b);
  settle();
}

TEST_F(OverlayWindowsTest, ClientAreaInScreenCoordinatesAndUsability) {
  HWND game = make_window(800, 600);
  ClientArea a = read_client_area(game);
  EXPECT_TRUE(a.usable);
  EXPECT_EQ(a.width, 800);
  EXPECT_EQ(a.height, 600);
  POINT p{0, 0};
  ClientToScreen(game, &p);
  EXPECT_EQ(a.left, p.x);
  EXPECT_EQ(a.top, p.y);

  struct Case {
    int w, h;
    bool usable;
  };
  for (Case c : {Case{100, 800, false}, Case{800, 100, false}, Case{101, 101, true}}) {
    RECT r{0, 0, c.w, c.h};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(game, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    settle();
    ClientArea b = read_client_area(game);
    RECT cr;
    GetClientRect(game, &cr);
    // The window manager may refuse tiny sizes; judge by what the window really has.
    EXPECT_EQ(b.usable, cr.right >= 101 && cr.bottom >= 101) << c.w << "x" << c.h;
    if (cr.right == c.w && cr.bottom == c.h) {
      EXPECT_EQ(b.usable, c.usable) << c.w << "x" << c.h;
    }
  }

  ShowWindow(game, SW_MINIMIZE);
  settle();
  EXPECT_FALSE(read_client_area(game).usable);
  DestroyWindow(game);
  EXPECT_FALSE(read_client_area(game).usable);
  EXPECT_FALSE(read_client_area(nullptr).usable);
}

// The screen pixel at (x, y) once the X server has painted it, or what it shows after 3 s.
COLORREF painted(int x, int y, COLORREF want) {
  COLORREF seen = CLR_INVALID;
  for (DWORD start = GetTickCount(); seen != want && GetTickCount() - start < 3000;) {
    settle();
    HDC screen = GetDC(nullptr);
    seen = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
  }
  return seen;
}

// A push of changed rectangles sends the box around them alone: the window keeps its picture
// outside it, and the bytes counted are the box's.
TEST_F(OverlayWindowsTest, APartialPushChangesOnlyTheBoxAroundItsRectangles) {
  std::vector<uint32_t> blue(64 * 32, 0xFF0000C0u), red(64 * 32, 0xFFC00000u);
  EXPECT_EQ(push_picture(windows_.list, blue.data(), 64, 32, 500, 300, 255, HWND_TOPMOST), 64u * 32u * 4u);
  ASSERT_EQ(painted(520, 310, RGB(0, 0, 0xC0)), RGB(0, 0, 0xC0));
  const std::vector<PixelRect> rects{{8, 4, 16, 8}, {40, 20, 10, 6}};
  const std::span<const PixelRect> changed(rects);
  // The box: columns 8 to 50, rows 4 to 26.
  EXPECT_EQ(push_picture(windows_.list, red.data(), 64, 32, 500, 300, 255, HWND_TOPMOST, &changed), 42u * 22u * 4u);
  EXPECT_EQ(push_count(windows_.list).last_bytes, 42u * 22u * 4u);
  EXPECT_EQ(painted(512, 306, RGB(0xC0, 0, 0)), RGB(0xC0, 0, 0));  // inside the first
  EXPECT_EQ(painted(545, 323, RGB(0xC0, 0, 0)), RGB(0xC0, 0, 0));  // inside the second
  EXPECT_EQ(painted(504, 329, RGB(0, 0, 0xC0)), RGB(0, 0, 0xC0));  // outside the box: kept
  EXPECT_EQ(painted(555, 302, RGB(0, 0, 0xC0)), RGB(0, 0, 0xC0));
  // Nothing changed: nothing sent, the picture stays.
  const std::span<const PixelRect> none;
  EXPECT_EQ(push_picture(windows_.list, blue.data(), 64, 32, 500, 300, 255, HWND_TOPMOST, &none), 0u);
  EXPECT_EQ(painted(512, 306, RGB(0xC0, 0, 0)), RGB(0xC0, 0, 0));
  hide(windows_.list);
  settle();
}

TEST_F(OverlayWindowsTest, PushShowsPictureAtPositionAboveTheListAndHideHides) {
  std::vector<uint32_t> pixels(64 * 32, 0xFF204080u);
  push_picture(windows_.list, pixels.data(), 64, 32, 300, 200, 255, HWND_TOPMOST);
  push_picture(windows_.toast, pixels.data(), 64, 32, 310, 210, 128, HWND_TOPMOST);
  push_picture(windows_.list, pixels.data(), 64, 32, 300, 200, 255, windows_.toast);
  settle();
  for (HWND w : {windows_.toast, windows_.list}) EXPECT_TRUE(IsWindowVisible(w));
  RECT r{};
  GetWindowRect(windows_.toast, &r);
  EXPECT_EQ(r.left, 310);
  EXPECT_EQ(r.top, 210);
  EXPECT_EQ(r.right - r.left, 64);
  EXPECT_EQ(r.bottom - r.top, 32);
  // The toast stays above the list: walking down from the toast reaches the list.
  bool list_below = false;
  for (HWND w = GetWindow(windows_.toast, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
    if (w == windows_.list) list_below = true;
  EXPECT_TRUE(list_below);
  // No focus taken.
  EXPECT_NE(GetForegroundWindow(), windows_.toast);
  // The bytes are B, G, R, A: an opaque 0xFF204080 shows as red 0x20, green 0x40, blue 0x80.
  // The X server paints when it gets to it: on a busy machine that can take longer than a settle.
  push_picture(windows_.toast, pixels.data(), 64, 32, 310, 210, 255, HWND_TOPMOST);
  COLORREF seen = CLR_INVALID;
  for (DWORD start = GetTickCount(); seen != RGB(0x20, 0x40, 0x80) && GetTickCount() - start < 3000;) {
    settle();
    HDC screen = GetDC(nullptr);
    seen = GetPixel(screen, 340, 225);
    ReleaseDC(nullptr, screen);
  }
  EXPECT_EQ(seen, RGB(0x20, 0x40, 0x80));

  // An impossible picture (no pixels) leaves the window as it was.
  push_picture(windows_.toast, nullptr, 64, 32, 0, 0, 255, HWND_TOPMOST);
  GetWindowRect(windows_.toast, &r);
  EXPECT_EQ(r.left, 310);

  hide(windows_.toast);
  hide(windows_.list);
  settle();
  EXPECT_FALSE(IsWindowVisible(windows_.toast));
  EXPECT_FALSE(IsWindowVisible(windows_.list));
}

TEST(PumpMessages, DrainsWithoutWaiting) {
  PostThreadMessageW(GetCurrentThreadId(), WM_USER + 7, 0, 0);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER + 8, 0, 0);
  DWORD start = GetTickCount();
  pump_messages();
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER + 100, PM_NOREMOVE));
  pump_messages();  // empty queue: returns at once
  EXPECT_LT(GetTickCount() - start, 1000u);
}

}  // namespace
}  // namespace ach
