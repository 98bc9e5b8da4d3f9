// The Windows platform of the runtime loop, under Wine: clocks, sleep, the library's folder, the
// hold flag and the game window seen through the overlay windows' search.
#include <windows.h>

#include <gtest/gtest.h>

#include "block/hold_flag.h"
#include "runtime/platform_win.h"

namespace ach {
namespace {

// Holds the wall clock to a plausible Unix time (1'600'000'000 falls in September 2020) and the
// steady reading to the sleep it brackets.
TEST(RuntimePlatformWin, ClocksSleepAndFolder) {
  auto p = make_windows_runtime_platform();
  EXPECT_GT(p->unix_seconds(), 1'600'000'000u);
  Instant a = p->now();
  p->sleep_for(std::chrono::milliseconds(16));
  // The cast to milliseconds cuts the fraction, so a sleep measured as 15.9 ms reads 15; the upper
  // bound is wide because a loaded machine may wake the thread late.
  auto slept = std::chrono::duration_cast<std::chrono::milliseconds>(p->now() - a).count();
  EXPECT_GE(slept, 15);
  EXPECT_LT(slept, 500);
  p->sleep_for(Duration::zero());

  auto folder = p->library_folder();
  ASSERT_TRUE(folder);
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  EXPECT_EQ(*folder, std::filesystem::path(exe).parent_path());
}

TEST(RuntimePlatformWin, HoldFlagIsTheProcessWideByte) {
  auto p = make_windows_runtime_platform();
  p->publish_input_hold(true);
  EXPECT_TRUE(input_hold_flag());
  p->publish_input_hold(false);
  EXPECT_FALSE(input_hold_flag());

  p->mark_input_bypass();
  EXPECT_TRUE(input_bypassed(GetCurrentThreadId()));
  // Starting from true makes a thread that never stores its answer fail the check below.
  bool other_bypassed = true;  // another thread's reads stay held
  HANDLE t = CreateThread(
      nullptr, 0, [](void* out) -> DWORD {
        *static_cast<bool*>(out) = input_bypassed(GetCurrentThreadId());
        return 0;
      },
      &other_bypassed, 0, nullptr);
  // The new thread writes into a local of this function, so its result is read only after the
  // wait.
  WaitForSingleObject(t, 5000);
  CloseHandle(t);
  EXPECT_FALSE(other_bypassed);
}

TEST(RuntimePlatformWin, FindsALargeWindowOfThisProcessAndNotTheOverlays) {
  auto p = make_windows_runtime_platform();
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"RuntimePlatformTestGame";
  RegisterClassW(&wc);
  HWND game = CreateWindowExW(0, wc.lpszClassName, L"game", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                              nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_TRUE(game);
  p->pump_messages();
  WindowId found = p->find_game_window();
  EXPECT_EQ(found, reinterpret_cast<WindowId>(game));
  // The overlay's windows, made for it, are never taken for the game.
  const std::string dpi = p->create_overlay_windows(found);
  EXPECT_EQ(dpi.rfind("overlay windows made for the game window: ", 0), 0u) << dpi;
  EXPECT_EQ(p->find_game_window(), found);
  EXPECT_EQ(p->exclusive_full_screen(), std::optional<bool>(false));
  ClientArea area = p->read_client_area(found);
  EXPECT_TRUE(area.usable);
  EXPECT_GT(area.width, 700);
  p->hide_overlay(OverlayKind::Toast);  // nothing pushed yet: harmless
  std::vector<WindowId> others;
  p->find_other_overlays(others);
  for (WindowId w : others) EXPECT_NE(w, found);
  DestroyWindow(game);
}

}  // namespace
}  // namespace ach
