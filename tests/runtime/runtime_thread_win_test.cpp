// The runtime thread when its start fails, under Wine: no window of the thread is left that nobody
// answers, since a game thread sending a message to the process's windows would wait on it for ever.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "runtime/runtime_thread.h"
#include "win/overlay_win.h"

namespace ach {
namespace {

BOOL CALLBACK collect(HWND w, LPARAM out) {
  reinterpret_cast<std::vector<HWND>*>(out)->push_back(w);
  return TRUE;
}

TEST(RuntimeThreadWin, AFailedStartLeavesNoWindowUnanswered) {
  std::atomic<DWORD> thread{0};
  std::atomic<HWND> helper{nullptr};
  std::thread([&] {
    run_runtime_guarded([&] {
      create_overlay_windows();
      // A window some helper of the runtime made on its thread (sound, imaging).
      helper = CreateWindowExW(0, L"STATIC", L"helper", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
      thread = GetCurrentThreadId();
      throw std::runtime_error("start failed after the windows");
    });
  }).detach();
  for (int i = 0; i < 500 && thread == 0; ++i) Sleep(10);
  ASSERT_NE(thread.load(), 0u);
  ASSERT_NE(helper.load(), nullptr);

  DWORD_PTR answer = 0;
  EXPECT_NE(SendMessageTimeoutW(helper, WM_NULL, 0, 0, SMTO_BLOCK, 3000, &answer), 0) << GetLastError();
  std::vector<HWND> left;
  EnumThreadWindows(thread, collect, reinterpret_cast<LPARAM>(&left));
  for (HWND w : left) {
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    EXPECT_STRNE(cls, L"QuonAchievements");
    EXPECT_NE(SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_BLOCK, 3000, &answer), 0) << "class " << cls;
  }
}

}  // namespace
}  // namespace ach
