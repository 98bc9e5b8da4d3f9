// Stand-in game: opens a large main window, loads mods\achievements\achievements.dll from its own
// folder as a mod loader would, then follows a small script (argument 1, or script.txt beside it).
//
// With STANDIN_WINDOW_LATE_MS=<ms> the game loads the mod first and makes its window that much later.
//
// Script lines (blank lines and lines starting with # are skipped):
//   string <file>          send the file's text through HCHttpCallRequestSetRequestBodyString
//   bytes <file>           send the file's bytes through HCHttpCallRequestSetRequestBodyBytes
//   string-text <text>     send the rest of the line as a string body
//   bytes-text <text>      send the rest of the line as a bytes body
//   wait <ms>              keep the window responsive for that long
//   key <vk> [down|up|tap] press keys in the game window (virtual-key code, decimal or 0x..); each
//                          change returns once the overlay has run whole passes after it
//   minimize | restore     change the main window
//   resize <w> <h>         change the main window's client size
//   shot <name> [toast <margin>] [after <ms>]
//                          ask the driver for a screenshot: writes shot-area.txt (the part of the
//                          screen to keep: the client area, or with "toast" the overlay's visible
//                          windows grown by <margin> pixels, inside the client area, as
//                          "<left> <top> <width> <height>"), then shot-request.txt holding the name,
//                          and waits (up to 20 s) until the driver deletes the request. With "after",
//                          the held clock first moves on by <ms> (a running one is waited for), so
//                          "key 9" then "shot list-unlocked after 1000" shows the next tab settled
//   clock hold|run|step <ms>
//                          hold the mod's clock, let it run on from where it stands, or move the
//                          held clock on by <ms> (mod_clock.h): while held, the overlay shows one
//                          exact instant, so a picture does not depend on the machine's speed.
//                          While held, every line that changes what the overlay sees (a body, a
//                          key, a clock step) returns only once the overlay has run whole passes
//                          after it. "clock unavailable" goes to the record when the mod does not
//                          read that clock.
//   windows                write the main window's client area and the process's other visible
//                          top-level windows to the record (see below)
//   cpu <label>            write every thread's CPU time so far to the record (see below)
//   passes <label>         the overlay's runtime passes since the last such line (pass_times.h)
//   stats <file> | stats-free | stats-filler <MiB>|free | process-cpu <label>
//                          statistics tables in the game's memory, memory without them, the
//                          process's CPU time and the mod's stats passes (game_stats_lines.h)
//   memory <label>         write "memory <label> private <bytes>": the process's private bytes
//   free-mod [<n>]         call FreeLibrary on the mod n times (default 1), as a careless loader or
//                          mod manager would, and write "mod freed <n> loaded <yes|no>"
//   await-overlay shown|hidden [<ms>]
//                          keep the window responsive until an overlay window of the mod is visible
//                          (or none is), at most <ms> (default 2000); when it does not come, the
//                          script fails (below). With "optional" after <ms>, a script that expects
//                          it may not come goes on and "await-overlay <what> missed" goes to the
//                          record instead
//   quit                   end (also the end of the script)
//   pad ..., game-view ... the stand-in pad and the game's own view of its input (game_pad_lines.h);
//                          a pad line returns once the overlay has run whole passes after it
// A line that waits for the overlay and does not see it in time (await-overlay; a key, pad or body
// line that waits for passes, which must come within 5 s) fails the script: the game ends at once
// with exit code 3, its record ending in "script failed: <why> (line "<line>")".
// Every body call is written to game-record.txt beside the executable:
//   "call <n> <bytes|string> size <size> result <hex> library <same|different>"
// "windows" writes, in screen pixels:
//   "client <left> <top> <width> <height>"
//   "window <class> <left> <top> <width> <height> thread <id>"   one per other visible window
// "cpu <label>" writes the time since the game started, then one line per thread of the process
// with its user + kernel time, and the classes of the top-level windows the thread owns (shown or
// not), so a thread that runs windows can be told apart:
//   "cpu <label> at <ms>"
//   "cpu <label> thread <id> ms <user+kernel> user <ms> kernel <ms> windows <class,...|->"
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game_pad_lines.h"
#include "game_stats_lines.h"
#include "http_standin.h"
#include "mod_clock.h"
#include "pass_times.h"

extern "C" __declspec(dllimport) HRESULT HCHttpCallRequestSetRequestBodyBytes(void* call, const uint8_t* bytes,
                                                                               uint32_t size);
extern "C" __declspec(dllimport) HRESULT HCHttpCallRequestSetRequestBodyString(void* call, const char* text);
extern "C" __declspec(dllimport) uint32_t StandinCallCount();
extern "C" __declspec(dllimport) int StandinGetCall(uint32_t index, StandinCall* out);

namespace {

std::wstring g_dir;
HWND g_window = nullptr;
HMODULE g_mod = nullptr;
standin::ModClock g_clock;
standin::PassTimes g_passes;
FILE* g_record = nullptr;
int g_calls = 0;

std::wstring exe_dir() {
  wchar_t buf[1024];
  DWORD n = GetModuleFileNameW(nullptr, buf, 1024);
  std::wstring p(buf, n);
  return p.substr(0, p.find_last_of(L"\\/") + 1);
}

std::wstring widen(const std::string& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::wstring resolve(const std::string& name) {
  std::wstring w = widen(name);
  if (w.size() > 1 && (w[1] == L':' || w[0] == L'\\' || w[0] == L'/')) return w;
  return g_dir + w;
}

bool read_file(const std::string& name, std::string& out) {
  FILE* f = _wfopen(resolve(name).c_str(), L"rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  out.clear();
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return true;
}

void pump_for(DWORD ms) {
  DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  } while (GetTickCount() - start < ms);
}

std::string g_line;  // the script line being followed

// A line whose wait ran out: the rest of the script would run on a premise that failed, so the
// game ends here with exit code 3 and "script failed: <why>" as its record's last line (no "end").
[[noreturn]] void fail_script(const std::string& why) {
  if (g_record) {
    fprintf(g_record, "script failed: %s (line \"%s\")\n", why.c_str(), g_line.substr(0, 100).c_str());
    fclose(g_record);
  }
  ExitProcess(3);
}

// Waits (up to 5 s) until the overlay has run whole passes since the caller changed something, so
// that the next line finds the change taken in and drawn. With the clock running, only key lines
// wait: a key must be seen down, and up, by a pass however long the passes take on a busy machine.
// No passes within the 5 s fails the script.
void settle_mod(bool always = false) {
  if (!g_clock.attached() || !(always || g_clock.held())) return;
  const uint64_t target = g_clock.reads() + 6;
  const DWORD start = GetTickCount();
  while (g_clock.reads() < target && GetTickCount() - start < 5000) pump_for(5);
  if (g_clock.reads() < target) fail_script("the overlay ran no passes within 5 s");
}

void note_call(const char* kind, uint32_t size, const void* data, HRESULT result) {
  ++g_calls;
  StandinCall seen{};
  uint32_t count = StandinCallCount();
  bool same = count > 0 && StandinGetCall(count - 1, &seen) && seen.data == data && seen.size == size &&
              seen.hash == standin_hash(data, size) && seen.result == result &&
              seen.call == reinterpret_cast<void*>(static_cast<uintptr_t>(0xCA11u + g_calls));
  if (g_record) {
    fprintf(g_record, "call %d %s size %u result %#lx library %s\n", g_calls, kind, size,
            static_cast<unsigned long>(result), same ? "same" : "different");
    fflush(g_record);
  }
}

void send_string(const std::string& text) {
  void* call = reinterpret_cast<void*>(static_cast<uintptr_t>(0xCA11u + g_calls + 1));
  HRESULT r = HCHttpCallRequestSetRequestBodyString(call, text.c_str());
  note_call("string", static_cast<uint32_t>(strlen(text.c_str())), text.c_str(), r);
}

void send_bytes(const std::string& body) {
  void* call = reinterpret_cast<void*>(static_cast<uintptr_t>(0xCA11u + g_calls + 1));
  HRESULT r = HCHttpCallRequestSetRequestBodyBytes(call, reinterpret_cast<const uint8_t*>(body.data()),
                                                   static_cast<uint32_t>(body.size()));
  note_call("bytes", static_cast<uint32_t>(body.size()), body.data(), r);
}

void press(WORD vk, bool down) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &in, sizeof in);
}

std::string narrow(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// The process's own top-level windows, the main one too.
struct OwnWindow {
  HWND window;
  DWORD thread;
  std::string cls;
};

BOOL CALLBACK collect_own_window(HWND w, LPARAM p) {
  DWORD pid = 0;
  DWORD tid = GetWindowThreadProcessId(w, &pid);
  if (pid != GetCurrentProcessId()) return TRUE;
  wchar_t cls[128] = {};
  GetClassNameW(w, cls, 128);
  reinterpret_cast<std::vector<OwnWindow>*>(p)->push_back({w, tid, narrow(cls)});
  return TRUE;
}

std::vector<OwnWindow> own_windows() {
  std::vector<OwnWindow> out;
  EnumWindows(collect_own_window, reinterpret_cast<LPARAM>(&out));
  return out;
}

// The part of the screen a shot keeps, in screen pixels: the game's client area, or the overlay's
// visible windows grown by `margin` and kept inside the client area.
RECT shot_area(bool toast, int margin) {
  RECT c{};
  GetClientRect(g_window, &c);
  POINT o{0, 0};
  ClientToScreen(g_window, &o);
  RECT client{o.x, o.y, o.x + c.right, o.y + c.bottom};
  if (!toast) return client;
  RECT box{};
  bool any = false;
  for (const OwnWindow& w : own_windows()) {
    if (w.window == g_window || !IsWindowVisible(w.window) || w.cls != "QuonAchievements") continue;
    RECT r{};
    GetWindowRect(w.window, &r);
    if (any) UnionRect(&box, &box, &r); else box = r;
    any = true;
  }
  RECT out{};
  InflateRect(&box, margin, margin);
  if (!any || !IntersectRect(&out, &box, &client)) return client;
  return out;
}

void request_shot(const std::string& name, const RECT& area) {
  std::wstring req = g_dir + L"shot-request.txt";
  std::wstring tmp = g_dir + L"shot-request.tmp";
  if (FILE* a = _wfopen((g_dir + L"shot-area.txt").c_str(), L"wb")) {
    fprintf(a, "%ld %ld %ld %ld\n", area.left, area.top, area.right - area.left, area.bottom - area.top);
    fclose(a);
  }
  FILE* f = _wfopen(tmp.c_str(), L"wb");
  if (!f) return;
  fprintf(f, "%s\n", name.c_str());
  fclose(f);
  MoveFileExW(tmp.c_str(), req.c_str(), MOVEFILE_REPLACE_EXISTING);
  for (int i = 0; i < 2000 && GetFileAttributesW(req.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) pump_for(10);
}

void clock_line(const std::string& how, double ms) {
  if (!g_clock.attach(g_mod)) {
    if (g_record) {
      fprintf(g_record, "clock unavailable\n");
      fflush(g_record);
    }
    return;
  }
  if (how == "hold") g_clock.hold();
  else if (how == "step") g_clock.step(ms);
  else if (how == "run") g_clock.run();
  settle_mod();
}

void record_windows() {
  if (!g_record) return;
  RECT c{};
  GetClientRect(g_window, &c);
  POINT o{0, 0};
  ClientToScreen(g_window, &o);
  fprintf(g_record, "client %ld %ld %ld %ld\n", o.x, o.y, c.right, c.bottom);
  for (const OwnWindow& w : own_windows()) {
    if (w.window == g_window || !IsWindowVisible(w.window)) continue;
    RECT r{};
    GetWindowRect(w.window, &r);
    fprintf(g_record, "window %s %ld %ld %ld %ld thread %lu\n", w.cls.c_str(), r.left, r.top, r.right - r.left,
            r.bottom - r.top, static_cast<unsigned long>(w.thread));
  }
  fflush(g_record);
}

double filetime_ms(const FILETIME& f) {
  return static_cast<double>((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000.0;
}

LARGE_INTEGER g_start_counter{};

void record_cpu(const std::string& label) {
  if (!g_record) return;
  LARGE_INTEGER now{}, freq{};
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&freq);
  fprintf(g_record, "cpu %s at %.1f\n", label.c_str(),
          static_cast<double>(now.QuadPart - g_start_counter.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart));
  std::map<DWORD, std::string> classes;
  for (const OwnWindow& w : own_windows()) {
    std::string& list = classes[w.thread];
    if (list.find(w.cls) != std::string::npos) continue;
    if (!list.empty()) list += ',';
    list += w.cls;
  }
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 te{};
  te.dwSize = sizeof te;
  for (BOOL more = Thread32First(snap, &te); more; more = Thread32Next(snap, &te)) {
    if (te.th32OwnerProcessID != GetCurrentProcessId()) continue;
    HANDLE t = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, te.th32ThreadID);
    if (!t) continue;
    FILETIME created{}, exited{}, kernel{}, user{};
    if (GetThreadTimes(t, &created, &exited, &kernel, &user)) {
      auto it = classes.find(te.th32ThreadID);
      fprintf(g_record, "cpu %s thread %lu ms %.1f user %.1f kernel %.1f windows %s\n", label.c_str(),
              static_cast<unsigned long>(te.th32ThreadID), filetime_ms(user) + filetime_ms(kernel), filetime_ms(user),
              filetime_ms(kernel), it == classes.end() ? "-" : it->second.c_str());
    }
    CloseHandle(t);
    te.dwSize = sizeof te;
  }
  CloseHandle(snap);
  fflush(g_record);
}

LRESULT CALLBACK window_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    // A dusk sky, so overlays show against something game-like.
    for (int y = 0; y < r.bottom; y += 4) {
      int t = r.bottom ? y * 255 / r.bottom : 0;
      HBRUSH b = CreateSolidBrush(RGB(40 + t / 3, 60 + t / 4, 110 - t / 4));
      RECT band{0, y, r.right, y + 4};
      FillRect(dc, &band, b);
      DeleteObject(b);
    }
    EndPaint(h, &ps);
    return 0;
  }
  if (m == WM_GETMINMAXINFO) {
    // "resize" may ask for sizes below the system's smallest captioned window (a 100-pixel-wide
    // client area, say), as a game's own window can have.
    reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = POINT{1, 1};
    return 0;
  }
  if (m == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(h, m, w, l);
}

void resize_client(int w, int h) {
  RECT r{0, 0, w, h};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  SetWindowPos(g_window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOMOVE);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  QueryPerformanceCounter(&g_start_counter);
  g_dir = exe_dir();
  g_record = _wfopen((g_dir + L"game-record.txt").c_str(), L"wb");

  WNDCLASSW wc{};
  wc.lpfnWndProc = window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"StandinGame";
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  RegisterClassW(&wc);
  int cw = 1600, ch = 900;
  if (const char* s = getenv("STANDIN_SIZE")) sscanf(s, "%dx%d", &cw, &ch);
  auto make_window = [&] {
    RECT r{0, 0, cw, ch};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    g_window = CreateWindowExW(0, L"StandinGame", L"Stand-in Game", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left,
                               r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(g_window, SW_SHOW);
    SetForegroundWindow(g_window);
    pump_for(50);
  };
  // A game that loads its mods first and makes its window only later (STANDIN_WINDOW_LATE_MS after
  // the mod): "before-window overlay-windows <n>" then counts the overlay's windows (class
  // QuonAchievements, shown or not) just before the game's own window is made.
  int late_ms = 0;
  if (const char* s = getenv("STANDIN_WINDOW_LATE_MS")) late_ms = atoi(s);
  if (late_ms <= 0) make_window();

  standin_pad_start(g_dir);
  HMODULE mod = LoadLibraryW((g_dir + L"mods\\achievements\\achievements.dll").c_str());
  g_mod = mod;
  // The clock passes the real time through until a script holds it; attached now so that key
  // lines can wait for the overlay's passes.
  g_clock.attach(g_mod);
  g_passes.attach(g_mod, g_start_counter.QuadPart);
  g_passes.keep_played_sounds(g_dir);
  standin::StatsPassCount::attach(g_mod);
  if (g_record) {
    if (mod)
      fprintf(g_record, "mod loaded\n");
    else
      fprintf(g_record, "mod missing (error %lu)\n", static_cast<unsigned long>(GetLastError()));
    fflush(g_record);
  }
  if (late_ms > 0) {
    pump_for(static_cast<DWORD>(late_ms));
    int overlays = 0;
    for (const OwnWindow& w : own_windows())
      if (w.cls == "QuonAchievements") ++overlays;
    if (g_record) {
      fprintf(g_record, "before-window overlay-windows %d\n", overlays);
      fflush(g_record);
    }
    make_window();
  }

  std::string script;
  std::wstring script_path = argc > 1 ? std::wstring(argv[1]) : g_dir + L"script.txt";
  FILE* sf = _wfopen(script_path.c_str(), L"rb");
  if (sf) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, sf)) > 0) script.append(buf, n);
    fclose(sf);
  }
  std::istringstream lines(script);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    g_line = line;
    std::string cmd = line.substr(0, line.find(' '));
    std::string rest = line.size() > cmd.size() ? line.substr(cmd.size() + 1) : std::string();
    std::istringstream args(rest);
    if (cmd == "string" || cmd == "bytes") {
      std::string body;
      if (!read_file(rest, body)) continue;
      if (cmd == "string") send_string(body); else send_bytes(body);
      settle_mod();
    } else if (cmd == "string-text") {
      send_string(rest);
      settle_mod();
    } else if (cmd == "bytes-text") {
      send_bytes(rest);
      settle_mod();
    } else if (cmd == "wait") {
      pump_for(static_cast<DWORD>(strtoul(rest.c_str(), nullptr, 0)));
    } else if (cmd == "key") {
      std::string vk, how = "tap";
      args >> vk >> how;
      WORD code = static_cast<WORD>(strtoul(vk.c_str(), nullptr, 0));
      if (how != "up") press(code, true);
      if (how == "tap") pump_for(60);
      settle_mod(true);
      if (how != "down") press(code, false);
      if (how != "down") settle_mod(true);
    } else if (cmd == "minimize") {
      ShowWindow(g_window, SW_MINIMIZE);
    } else if (cmd == "restore") {
      ShowWindow(g_window, SW_RESTORE);
      SetForegroundWindow(g_window);
    } else if (cmd == "resize") {
      int w = 0, h = 0;
      args >> w >> h;
      resize_client(w, h);
    } else if (cmd == "shot") {
      std::string name, word;
      int margin = 0;
      double after = 0;
      bool toast = false;
      args >> name;
      while (args >> word) {
        if (word == "toast") {
          toast = true;
          if (!(args >> margin)) margin = 0;
        } else if (word == "after") {
          args >> after;
        }
      }
      if (after > 0) {
        if (g_clock.attached() && g_clock.held()) clock_line("step", after);
        else pump_for(static_cast<DWORD>(after));
      }
      request_shot(name, shot_area(toast, margin));
    } else if (cmd == "clock") {
      std::string how;
      double ms = 0;
      args >> how >> ms;
      clock_line(how, ms);
    } else if (cmd == "windows") {
      record_windows();
    } else if (cmd == "memory") {
      PROCESS_MEMORY_COUNTERS_EX m{};
      m.cb = sizeof m;
      K32GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m), sizeof m);
      // The commit charge: PrivateUsage on Windows, which Wine leaves at 0 and fills in here.
      const SIZE_T bytes = m.PrivateUsage ? m.PrivateUsage : m.PagefileUsage;
      if (g_record) fprintf(g_record, "memory %s private %llu\n", rest.c_str(), static_cast<unsigned long long>(bytes));
      if (g_record) fflush(g_record);
    } else if (cmd == "free-mod") {
      int times = rest.empty() ? 1 : atoi(rest.c_str());
      for (int i = 0; i < times && mod; ++i) FreeLibrary(mod);
      HMODULE still = GetModuleHandleW((g_dir + L"mods\\achievements\\achievements.dll").c_str());
      if (g_record) fprintf(g_record, "mod freed %d loaded %s\n", times, still ? "yes" : "no");
      if (g_record) fflush(g_record);
    } else if (cmd == "await-overlay") {
      std::string what, optional;
      DWORD most = 2000;
      args >> what >> most >> optional;
      const bool want = what == "shown";
      auto shown = [] {
        for (const OwnWindow& w : own_windows())
          if (w.cls == "QuonAchievements" && IsWindowVisible(w.window)) return true;
        return false;
      };
      const DWORD start = GetTickCount();
      while (shown() != want && GetTickCount() - start < most) pump_for(2);
      if (shown() != want) {
        if (optional != "optional") fail_script("await-overlay " + what + " missed");
        if (g_record) fprintf(g_record, "await-overlay %s missed\n", what.c_str());
        if (g_record) fflush(g_record);
      }
    } else if (cmd == "cpu") {
      record_cpu(rest);
    } else if (cmd == "passes") {
      g_passes.report(rest, g_record);
    } else if (cmd == "stats") {
      standin::stats_line(resolve(rest), g_record);
    } else if (cmd == "stats-free") {
      standin::stats_free_line(g_record);
    } else if (cmd == "stats-filler") {
      standin::stats_filler_line(rest, g_record);
    } else if (cmd == "process-cpu") {
      standin::process_cpu_line(rest, g_start_counter.QuadPart, g_record);
    } else if (cmd == "quit") {
      break;
    } else if (standin_pad_line(cmd, rest, g_record) && cmd == "pad") {
      settle_mod(true);  // a press as short as the script's waits is still seen by a pass, as with keys
    }
  }
  if (g_record) {
    fprintf(g_record, "end\n");
    fclose(g_record);
  }
  // Leave as a game would: the overlay's threads end with the process.
  ExitProcess(0);
}
