/*
 * Creates the two overlay windows, finds the game's window and measures it, and copies finished
 * pictures into the overlays through GDI bitmaps. The usual path is find_game_window, then
 * adopt_dpi_awareness_of, then create_overlay_windows, since a window takes the DPI context its
 * thread has when it is made. After that read_client_area supplies the coordinates from which a
 * position for push_picture can be worked out. The two window handles are kept in globals, which
 * the window searches consult to leave the overlays out, and a small table keeps what was pushed
 * to each window.
 */
#include "win/overlay_win.h"

#include <algorithm>
#include <cstring>

namespace ach {
namespace {

constexpr wchar_t kClassName[] = L"QuonAchievements";
// WS_EX_TRANSPARENT together with WS_EX_LAYERED lets mouse clicks fall through to the game,
// WS_EX_NOACTIVATE keeps a window from taking the focus, and WS_EX_TOOLWINDOW keeps it off the
// taskbar. overlay_style looks for two of these flags, so the overlays themselves match it.
constexpr DWORD kExStyle = WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE;
static_assert(kExStyle == 0x080800A8);

// Written once on the runtime thread before any enumeration runs there.
HWND g_toast = nullptr;
HWND g_list = nullptr;

// No message needs handling of its own, not even painting: the picture reaches the window through
// the layered update in push_picture.
LRESULT CALLBACK overlay_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcW(window, message, w, l);
}

// EnumWindows walks the windows of all processes, so both searches need this test. For a window
// that has gone, pid stays 0 and doesn't match.
bool own_process(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid == GetCurrentProcessId();
}

// One of the two flags is enough. A failed read gives 0 and so counts as an ordinary window.
bool overlay_style(HWND window) {
  LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
  return (ex & (WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT)) != 0;
}

// Travels through EnumWindows as the LPARAM and holds the best candidate so far.
struct GameSearch {
  HWND best = nullptr;
  int64_t best_area = 0;
};

// Returns TRUE for rejected windows as well, because FALSE would end the enumeration before a
// larger window could be seen.
BOOL CALLBACK game_search_step(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<GameSearch*>(param);
  if (!own_process(window) || !IsWindowVisible(window) || is_overlay_window(window) || overlay_style(window))
    return TRUE;
  RECT r{};
  if (!GetClientRect(window, &r)) return TRUE;
  // The sides are widened before the multiplication, so the product can't overflow 32 bits.
  int64_t area = static_cast<int64_t>(r.right - r.left) * static_cast<int64_t>(r.bottom - r.top);
  // Strictly larger only, so the first of equal windows stays; an empty area is never kept.
  if (area > search->best_area) {
    search->best_area = area;
    search->best = window;
  }
  return TRUE;
}

// Takes the windows game_search_step rejects for their style. Here the is_overlay_window test is
// essential: the two overlays carry both flags and would otherwise be collected as foreign ones.
BOOL CALLBACK overlay_search_step(HWND window, LPARAM param) {
  auto* found = reinterpret_cast<std::vector<HWND>*>(param);
  if (own_process(window) && IsWindowVisible(window) && !is_overlay_window(window) && overlay_style(window))
    found->push_back(window);
  return TRUE;
}

// The DPI awareness contexts (Windows 10 1607 and later), looked up by name so that the library
// still loads where user32 lacks them.
struct DpiCalls {
  using WindowContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
  using SetThreadFn = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
  using GetThreadFn = DPI_AWARENESS_CONTEXT(WINAPI*)();
  using EqualFn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT, DPI_AWARENESS_CONTEXT);
  WindowContextFn window_context = nullptr;
  SetThreadFn set_thread = nullptr;
  GetThreadFn thread_context = nullptr;
  EqualFn equal = nullptr;

  // Only asks for a user32 that is already loaded and takes no reference to it. A function that
  // isn't found leaves its pointer null, and usable() then rejects the whole set, so callers never
  // work with half of it.
  DpiCalls() {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32) return;
    auto find = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(user32, name)); };
    window_context = reinterpret_cast<WindowContextFn>(find("GetWindowDpiAwarenessContext"));
    set_thread = reinterpret_cast<SetThreadFn>(find("SetThreadDpiAwarenessContext"));
    thread_context = reinterpret_cast<GetThreadFn>(find("GetThreadDpiAwarenessContext"));
    equal = reinterpret_cast<EqualFn>(find("AreDpiAwarenessContextsEqual"));
  }
  bool usable() const { return window_context && set_thread && thread_context && equal; }

  // Calls `equal` for a non-null context, so usable() must have been checked first. Contexts are
  // compared with that function because two different handle values can stand for the same
  // awareness.
  const char* name(DPI_AWARENESS_CONTEXT context) const {
    if (!context) return "unknown";
    static const struct {
      DPI_AWARENESS_CONTEXT context;
      const char* name;
    } known[] = {
        {DPI_AWARENESS_CONTEXT_UNAWARE, "unaware"},
        {DPI_AWARENESS_CONTEXT_SYSTEM_AWARE, "system aware"},
        {DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE, "per-monitor"},
        {DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, "per-monitor v2"},
        {DPI_AWARENESS_CONTEXT_UNAWARE_GDISCALED, "unaware, GDI scaled"},
    };
    for (const auto& k : known)
      if (equal(context, k.context)) return k.name;
    return "unknown";
  }
};

}  // namespace

// The lookup runs once, on first use. C++ makes the initialisation of a local static safe between
// threads, which matters because another thread may also take a DPI context.
static const DpiCalls& dpi_calls() {
  static const DpiCalls dpi;
  return dpi;
}

DPI_AWARENESS_CONTEXT thread_dpi_awareness() {
  const DpiCalls& dpi = dpi_calls();
  return dpi.usable() ? dpi.thread_context() : nullptr;
}

// A null context changes nothing and returns null. The result can therefore be passed back later
// to restore the earlier context, even where the first call did nothing.
DPI_AWARENESS_CONTEXT take_dpi_awareness(DPI_AWARENESS_CONTEXT context) {
  const DpiCalls& dpi = dpi_calls();
  return dpi.usable() && context ? dpi.set_thread(context) : nullptr;
}

// Reads the game window's context, sets it on this thread and then reads the thread's own back. A
// null context from the window is named "unknown" and leaves the thread unchanged.
std::string adopt_dpi_awareness_of(HWND game_window) {
  const DpiCalls& dpi = dpi_calls();
  if (!dpi.usable()) return "overlay windows made for the game window: this system has no DPI awareness contexts";
  const DPI_AWARENESS_CONTEXT game = dpi.window_context(game_window);
  // A context the thread cannot take leaves it as it was; the line then shows the difference.
  if (game) dpi.set_thread(game);
  const DPI_AWARENESS_CONTEXT ours = dpi.thread_context();
  return std::string("overlay windows made for the game window: DPI awareness ") + dpi.name(game) +
         ", the overlay's " + dpi.name(ours);
}

// An empty result means that the query function is missing or failed, which callers must keep
// apart from false, a definite answer that no such application runs.
std::optional<bool> exclusive_full_screen_now() {
  // shell32 is loaded once, on first use on the runtime thread, rather than with the library.
  using QueryFn = HRESULT(WINAPI*)(int*);
  // The lambda runs once and its result is kept, null included, so a failed lookup isn't tried
  // again. The library isn't freed, which keeps the pointer valid.
  static const QueryFn query = [] {
    HMODULE shell32 = LoadLibraryW(L"shell32.dll");
    return shell32 ? reinterpret_cast<QueryFn>(
                         reinterpret_cast<void*>(GetProcAddress(shell32, "SHQueryUserNotificationState")))
                   : nullptr;
  }();
  if (!query) return std::nullopt;
  int state = 0;
  if (query(&state) != S_OK) return std::nullopt;
  constexpr int kRunningD3dFullScreen = 3;  // QUNS_RUNNING_D3D_FULL_SCREEN
  return state == kRunningD3dFullScreen;
}

// Both handles go into the globals before they are returned, so is_overlay_window knows them from
// then on. A window that couldn't be made is null there and in the result.
OverlayWindows create_overlay_windows() {
  HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = overlay_proc;
  wc.hInstance = module;
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);  // an earlier registration of the same class is fine
  auto make = [&] {
    // Without WS_VISIBLE the window stays hidden, and 1 by 1 is only a starting size: push_picture
    // gives it the picture's size and shows it.
    return CreateWindowExW(kExStyle, kClassName, kClassName, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, module,
                           nullptr);
  };
  g_toast = make();
  g_list = make();
  return {g_toast, g_list};
}

void destroy_overlay_windows() {
  for (HWND* w : {&g_toast, &g_list}) {
    // Windows lets only the creating thread destroy a window. On another thread the handle stays
    // in its global, so the searches go on skipping that window.
    if (*w && GetWindowThreadProcessId(*w, nullptr) == GetCurrentThreadId()) {
      DestroyWindow(*w);
      *w = nullptr;
    }
  }
}

// The null test keeps a null argument from matching a global that is still null before creation or
// after destruction.
bool is_overlay_window(HWND window) { return window && (window == g_toast || window == g_list); }

void pump_messages() {
  MSG msg;
  // The null window filter covers both overlays and the thread's own messages. PeekMessageW also
  // delivers messages sent by other threads, so a sender waiting on an overlay gets its answer
  // here.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

HWND find_game_window() {
  GameSearch search;
  // EnumWindows returns only after the last callback, so handing it the address of a local is
  // sound.
  EnumWindows(game_search_step, reinterpret_cast<LPARAM>(&search));
  return search.best;
}

// Every early return hands back the default area, whose `usable` is false, so callers need only
// that flag.
ClientArea read_client_area(HWND game_window) {
  ClientArea area;
  if (!game_window || !IsWindow(game_window) || IsIconic(game_window)) return area;
  RECT r{};
  if (!GetClientRect(game_window, &r)) return area;
  // A client rectangle starts at 0, 0 in its own coordinates; converting that point gives the
  // place on the screen.
  POINT origin{0, 0};
  if (!ClientToScreen(game_window, &origin)) return area;
  area.left = origin.x;
  area.top = origin.y;
  area.width = r.right - r.left;
  area.height = r.bottom - r.top;
  // A small window keeps its measured numbers: 800 by 100 is stored, but `usable` is false because
  // one side is under 101.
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

namespace {

// The counts of the two overlay windows (runtime thread only).
struct PushCounts {
  // A window and its count share an index; a null window marks a free place.
  HWND window[2] = {};
  PushCount count[2];
};
PushCounts& push_counts() {
  static PushCounts c;
  return c;
}
// Places fill from the first and are not freed, so a known window is met before a free place and
// can't get two. With both taken, a third window goes uncounted.
void count_push(HWND window, size_t bytes) {
  PushCounts& c = push_counts();
  for (int i = 0; i < 2; ++i) {
    if (c.window[i] != window && c.window[i]) continue;
    c.window[i] = window;
    ++c.count[i].pushes;
    c.count[i].bytes += bytes;
    c.count[i].last_bytes = bytes;
    return;
  }
}

}  // namespace

PushCount push_count(HWND window) {
  const PushCounts& c = push_counts();
  for (int i = 0; i < 2; ++i)
    if (c.window[i] == window) return c.count[i];
  return {};
}

// Chooses the part to send, copies it into a bitmap of the full picture size, updates the layered
// window, then orders and shows it. Zero comes back both for a failure and for a push with nothing
// changed; only the latter is counted.
size_t push_picture(HWND window, const uint32_t* pixels, uint32_t width, uint32_t height, int32_t x, int32_t y,
                    uint8_t alpha, HWND insert_after, const std::span<const PixelRect>* changed) {
  if (!window || !pixels || width == 0 || height == 0) return 0;
  // What goes out, limited to the picture: the whole picture without `changed`, else the box
  // around the changed rectangles, sent with one update (each update of a layered window costs a
  // pass over the window's surface in Wine, whatever its dirty rectangle).
  PixelRect part{0, 0, width, height};
  if (changed) {
    // The box starts inside out, so the first usable rectangle sets all four sides, and if none is
    // usable it stays inverted and the test below catches it.
    uint32_t x0 = width, y0 = height, x1 = 0, y1 = 0;
    for (const PixelRect& r : *changed) {
      if (r.empty() || r.x >= width || r.y >= height) continue;
      x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
      // The size is cut to the room left rather than the sum being cut, so r.x + r.w can't wrap
      // around. In a picture 400 wide, a rectangle at 380 with width 50 is cut to 20 and ends at
      // 400.
      x1 = std::max(x1, r.x + std::min(r.w, width - r.x)), y1 = std::max(y1, r.y + std::min(r.h, height - r.y));
    }
    if (x0 >= x1 || y0 >= y1) {  // nothing changed: the window keeps its picture and is only placed
      SetWindowPos(window, insert_after, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      // Counted as a push of 0 bytes, so last_bytes shows that the latest push sent no picture.
      count_push(window, 0);
      return 0;
    }
    part = PixelRect{x0, y0, x1 - x0, y1 - y0};
  }
  HDC dc = CreateCompatibleDC(nullptr);  // compatible with the screen
  if (!dc) return 0;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down rows
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a row is exactly width * 4 bytes without padding, so the copies below can step by
  // `width` in both buffers.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(dc);
    return 0;
  }
  // Only the part that goes out is copied: the rest of the bitmap is never read.
  auto* out = static_cast<uint32_t*>(bits);
  // Full-width rows lie one after another in memory, so one copy does for all of them; a narrower
  // part has to go row by row.
  if (part.x == 0 && part.w == width) {
    std::memcpy(out + static_cast<size_t>(part.y) * width, pixels + static_cast<size_t>(part.y) * width,
                static_cast<size_t>(width) * part.h * 4);
  } else {
    for (uint32_t j = part.y; j < part.y + part.h; ++j)
      std::memcpy(out + static_cast<size_t>(j) * width + part.x, pixels + static_cast<size_t>(j) * width + part.x,
                  static_cast<size_t>(part.w) * 4);
  }
  const size_t bytes = static_cast<size_t>(part.w) * part.h * 4;
  // The DC's earlier bitmap is kept to be put back at the end, since a bitmap still selected into
  // a DC can't be deleted.
  HGDIOBJ old = SelectObject(dc, bitmap);

  POINT dst{x, y};
  SIZE size{static_cast<LONG>(width), static_cast<LONG>(height)};
  POINT src{0, 0};
  // AC_SRC_ALPHA uses each pixel's own alpha and expects premultiplied colours; `alpha` then fades
  // the picture as a whole.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
  if (changed) {
    // The layered window keeps its picture outside the dirty rectangle.
    const RECT dirty{static_cast<LONG>(part.x), static_cast<LONG>(part.y), static_cast<LONG>(part.x + part.w),
                     static_cast<LONG>(part.y + part.h)};
    // The dirty rectangle can only be passed through this structure. Its right and bottom lie one
    // past the last pixel, and size and source still describe the whole picture.
    UPDATELAYEREDWINDOWINFO ulw{};
    ulw.cbSize = sizeof ulw;
    ulw.pptDst = &dst;
    ulw.psize = &size;
    ulw.hdcSrc = dc;
    ulw.pptSrc = &src;
    ulw.pblend = &blend;
    ulw.dwFlags = ULW_ALPHA;
    ulw.prcDirty = &dirty;
    UpdateLayeredWindowIndirect(window, &ulw);
  } else {
    UpdateLayeredWindow(window, nullptr, &dst, &size, dc, &src, 0, &blend, ULW_ALPHA);
  }
  // Comes after the update, so a window shown for the first time already has its picture. The
  // zeros are ignored because of SWP_NOMOVE and SWP_NOSIZE; only the z-order and visibility
  // change.
  SetWindowPos(window, insert_after, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);

  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  count_push(window, bytes);
  return bytes;
}

void hide(HWND window) {
  if (window) ShowWindow(window, SW_HIDE);
}

// GetForegroundWindow can return null, which a null argument would otherwise equal.
bool is_foreground(HWND window) { return window && GetForegroundWindow() == window; }

}  // namespace ach
