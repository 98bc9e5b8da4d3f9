/*
 * Implements the runtime's platform interface with Win32 calls and the project's own window,
 * capture and pad helpers. The runtime loop calls it throughout each pass: messages and the game
 * window first, then input, then pictures for the list and toast, and last a sleep for the rest of
 * the period. Windows cross the interface as opaque ids and become handles only here. The object
 * holds the pacing timer, the two overlay windows and the pad reader. Its screen capture is also
 * handed to the souvenir worker, so that method alone must cope with a second thread.
 */
#include "runtime/platform_win.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "base/detached.h"
#include "base/log.h"
#include "block/input_hold_win.h"
#include "capture/capture_win.h"
#include "input/pad_input_win.h"
#include "lang/lang.h"
#include "progress/progress_store.h"
#include "block/hold_flag.h"
#include "win/overlay_win.h"

namespace ach {

namespace {

// A null handle and id 0 convert into each other, which is how the runtime tells that no game
// window was found.
HWND as_hwnd(WindowId w) { return reinterpret_cast<HWND>(w); }
WindowId as_id(HWND h) { return reinterpret_cast<WindowId>(h); }

// The file of the module that holds this code (the DLL, or a test executable).
std::optional<std::filesystem::path> own_module_file() {
  // The address of this very function selects the module, so the answer is right whether the code
  // sits in a DLL or an executable. The reference count is left unchanged, so no FreeLibrary is
  // owed.
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&own_module_file), &module)) {
    return std::nullopt;
  }
  std::wstring buf(MAX_PATH, L'\0');
  for (int tries = 0; tries < 6; ++tries) {
    DWORD n = GetModuleFileNameW(module, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::nullopt;
    // A truncated path returns the full buffer size, so only a smaller count is a complete name.
    // The buffer doubles from 260 to 8320 characters over the six tries; a longer path yields
    // nothing.
    if (n < buf.size()) {
      buf.resize(n);
      return std::filesystem::path(buf);
    }
    buf.assign(buf.size() * 2, L'\0');
  }
  return std::nullopt;
}

class WindowsRuntimePlatform final : public RuntimePlatform {
 public:
  WindowsRuntimePlatform() {
    // A high-resolution timer paces the 16 ms passes without raising the system's timer
    // resolution for the whole game; where the system lacks it, Sleep is used.
    constexpr DWORD kHighResolution = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
    timer_ = CreateWaitableTimerExW(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS);
  }
  ~WindowsRuntimePlatform() override {
    if (timer_) CloseHandle(timer_);
  }

  Instant now() override { return std::chrono::steady_clock::now(); }
  uint64_t unix_seconds() override { return unix_now(); }

  // There is one timer per object, so two threads sleeping here at once would rearm each other's
  // wait.
  void sleep_for(Duration d) override {
    // Timer units are 100 ns: a 16 ms pass that spent 4 ms sleeps 12 ms, giving a due time of
    // -120000.
    auto hundred_ns = std::chrono::duration_cast<std::chrono::duration<long long, std::ratio<1, 10000000>>>(d);
    if (hundred_ns.count() <= 0) return;
    if (timer_) {
      LARGE_INTEGER due;
      due.QuadPart = -hundred_ns.count();  // relative
      if (SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
        WaitForSingleObject(timer_, INFINITE);
        return;
      }
    }
    // Rounded up, because 0.3 ms cut down to 0 would make Sleep return without a real pause.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    Sleep(static_cast<DWORD>(ms));
  }

  void log(std::string_view message) override { write_log(message); }

  // Marks the calling thread, so it must run on the thread that later makes the passes.
  void mark_input_bypass() override { mark_input_bypass_thread(GetCurrentThreadId()); }

  std::string create_overlay_windows(WindowId game_window) override {
    // Awareness comes first: a window takes the DPI awareness of its creating thread, and the
    // context saved next is the one captures borrow.
    std::string line = adopt_dpi_awareness_of(as_hwnd(game_window));
    dpi_context_ = thread_dpi_awareness();
    windows_ = ach::create_overlay_windows();
    return line;
  }
  std::optional<bool> exclusive_full_screen() override { return exclusive_full_screen_now(); }

  std::optional<std::filesystem::path> library_folder() override {
    auto file = own_module_file();
    if (!file || !file->has_parent_path()) return std::nullopt;
    return file->parent_path();
  }

  std::vector<std::string> preferred_ui_languages() override { return ach::preferred_ui_languages(); }

  void start_pad_threads() override {
    // A repeated call keeps the reader already open.
    if (!pads_) pads_ = open_pads(LogFn(&write_log));
  }

  bool start_thread(std::function<void()> body) override { return start_detached(std::move(body)); }

  // The ach:: prefix matters in these forwarders: without it the name would find the member
  // itself, not the free function.
  void pump_messages() override { ach::pump_messages(); }
  WindowId find_game_window() override { return as_id(ach::find_game_window()); }
  void hold_late_pad_library() override { hold_sdl3_now(LogFn(&write_log)); }
  ClientArea read_client_area(WindowId game_window) override { return ach::read_client_area(as_hwnd(game_window)); }
  bool is_foreground(WindowId window) override { return ach::is_foreground(as_hwnd(window)); }

  // The high bit means down at this moment; the low bit, a press since an earlier call, is
  // ignored.
  bool key_down(uint8_t vk) override { return (GetAsyncKeyState(vk) & 0x8000) != 0; }
  PadsNow poll_pads(Instant now) override {
    if (!pads_) return {};
    PadPoll polled = ach::poll_pads(*pads_, now);
    return {polled.xinput, polled.playstation};
  }
  void publish_input_hold(bool hold) override { publish_input_hold_flag(hold); }

  void find_other_overlays(std::vector<WindowId>& out) override {
    // Appends without clearing, so the caller empties the vector when it wants a fresh list.
    for (HWND h : ach::find_other_overlays()) out.push_back(as_id(h));
  }
  void hide_other_overlay(WindowId window) override { ach::hide_other_overlay(as_hwnd(window)); }
  void restore_other_overlay(WindowId window) override { ach::restore_other_overlay(as_hwnd(window)); }

  void push_picture(OverlayKind window, PictureView picture, int32_t x, int32_t y, uint8_t alpha,
                    Stacking stacking) override {
    HWND target = window == OverlayKind::Toast ? windows_.toast : windows_.list;
    // The list goes directly beneath the toast when asked to and a toast window exists; otherwise
    // the picture goes to the top.
    HWND after = stacking == Stacking::BelowToast && windows_.toast ? windows_.toast : HWND_TOPMOST;
    if (!target || !picture.pixels) return;
    // The changed rectangles are passed only for a partial picture; a null pointer stands for a
    // full one.
    ach::push_picture(target, picture.pixels, picture.width, picture.height, x, y, alpha, after,
                      picture.partial ? &picture.changed : nullptr);
  }

  void hide_overlay(OverlayKind window) override {
    HWND target = window == OverlayKind::Toast ? windows_.toast : windows_.list;
    if (target) ach::hide(target);
  }

  void play_sound(const NotificationSound& sound) override { ach::play_sound(sound); }

  bool exclude_overlays_from_capture() override {
    // Both or neither: a capture that leaves out the list but shows the toast would still need the
    // wait for the toast.
    const bool toast = exclude_window_from_capture(windows_.toast);
    const bool list = exclude_window_from_capture(windows_.list);
    return toast && list;
  }
  std::optional<ScreenPicture> capture_screen(const ScreenRect& r) override {
    // The rectangle is in the runtime thread's coordinates: the souvenir thread reads in them too.
    const DPI_AWARENESS_CONTEXT before = take_dpi_awareness(dpi_context_.load());
    std::optional<ScreenPicture> picture = capture_screen_area(r.left, r.top, r.width, r.height);
    // Restored so that the calling thread keeps its own awareness after the capture.
    take_dpi_awareness(before);
    return picture;
  }

 private:
  HANDLE timer_ = nullptr;
  OverlayWindows windows_;
  // Atomic because the souvenir thread is started before the first pass can create the windows and
  // store this value.
  std::atomic<DPI_AWARENESS_CONTEXT> dpi_context_{nullptr};  // the runtime thread's, once it took the game's
  std::shared_ptr<PadInput> pads_;
};

}  // namespace

std::unique_ptr<RuntimePlatform> make_windows_runtime_platform() {
  return std::make_unique<WindowsRuntimePlatform>();
}

}  // namespace ach
