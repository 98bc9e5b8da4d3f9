#pragma once
// Integration harness: a fresh stand-in game folder per test, run as a separate Windows process.
//
//   ach::it::GameFolder game;                       // <runs>\<Suite>.<Test>\game\..., wiped first
//   game.write_script("wait 500\nquit\n");          // script.txt beside game.exe
//   ach::it::Env env = game.default_env();          // ACH_DIR = game.data(), LOCALAPPDATA = game.local()
//   env.set("QUON_DATA_DIR", "C:\\x");  env.unset("ACH_DIR");  env.set("ACH_DIR", "");  env.set_wide(...)
//   ach::it::RunResult r = game.run(env);           // waits (default 60 s), kills the game on timeout
//   game.run(env, 10s, [&] { return file_exists(...); });   // or kills it as soon as the condition holds
//   EXPECT_TRUE(r.finished());
//   std::string log = game.log();                   // <data>\achievements.log ("" when missing)
//   std::string rec = game.record();                // game-record.txt
//
// Layout of one test's root folder:
//   game\game.exe, game\libHttpClient.GDK.dll, game\mods\achievements\achievements.dll, game\script.txt
//   data\       the data folder that default_env() points ACH_DIR at (created by the overlay)
//   local\      LOCALAPPDATA for the game (created empty, so nothing leaks in from the Wine prefix)
// The built files are hard links where the folder allows it (copies elsewhere, a tmpfs say). A
// folder goes when its test passed and stays when it failed, so the failure can be looked at;
// ACH_KEEP_RUNS=1 keeps every one.
//
// The game's environment is set inside this (Windows) process with SetEnvironmentVariableW just
// before CreateProcessW and put back right after: under Wine a Linux variable with an empty value
// arrives unset and LOCALAPPDATA is always Wine's own, so neither can come from the Linux side.
// Host and game-folder variables that the overlay reads are cleared by default_env() so that the
// outer environment never steers a test.
//
// A "shot <name>" script line is answered by the harness: it captures the screen with GDI to
// <game>\<name>.bmp and deletes shot-request.txt, so the game does not wait for a driver.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

// Paths of the built targets (Linux paths of the build tree), given by tests/integration/CMakeLists.txt.
#ifndef ACH_DLL_FILE
#error "ACH_DLL_FILE must name the built achievements.dll"
#endif

namespace ach::it {

namespace fs = std::filesystem;

inline std::wstring to_wide(std::string_view s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

inline std::string to_utf8(std::wstring_view w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// A Linux path of the build tree as a Windows path: Wine's own mapping when it offers one,
// else its default Z: drive for "/".
inline fs::path from_unix_path(std::string_view unix_path) {
  using DosName = WCHAR*(CDECL*)(const char*);
  static DosName dos_name = reinterpret_cast<DosName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  std::string p(unix_path);
  if (dos_name && !p.empty() && p[0] == '/') {
    if (WCHAR* w = dos_name(p.c_str())) {
      fs::path out(w);
      HeapFree(GetProcessHeap(), 0, w);
      return out;
    }
  }
  if (!p.empty() && p[0] == '/') {
    std::wstring w = L"Z:" + to_wide(p);
    for (auto& c : w)
      if (c == L'/') c = L'\\';
    return fs::path(w);
  }
  return fs::path(to_wide(p));
}

inline fs::path dll_file() { return from_unix_path(ACH_DLL_FILE); }
inline fs::path game_file() { return from_unix_path(ACH_GAME_FILE); }
inline fs::path http_file() { return from_unix_path(ACH_HTTP_FILE); }
inline fs::path source_dir() { return from_unix_path(ACH_SOURCE_DIR); }
inline fs::path binary_dir() { return from_unix_path(ACH_BINARY_DIR); }

// The whole file, or nothing when it cannot be read.
inline std::optional<std::string> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const fs::path& p, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << p.string();
}

inline bool file_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// Lines of a text, without their line ends.
inline std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(std::move(line));
    start = end + 1;
  }
  return out;
}

// The stand-in game's "call ..." record lines: one for each body that went through the library.
inline std::vector<std::string> record_calls(std::string_view record) {
  std::vector<std::string> calls;
  for (auto& line : lines_of(record))
    if (line.starts_with("call ")) calls.push_back(line);
  return calls;
}

// Log messages without their "[<seconds>] " prefix.
inline std::vector<std::string> log_messages(std::string_view log) {
  std::vector<std::string> out;
  for (auto& line : lines_of(log)) {
    std::size_t close = line.find("] ");
    out.push_back(line.size() > 1 && line[0] == '[' && close != std::string::npos ? line.substr(close + 2) : line);
  }
  return out;
}

// Environment changes for one run: a value sets the variable (an empty value too), nothing removes it.
class Env {
 public:
  struct Entry {
    std::string name;
    bool present = false;  // false: removed for the run
    std::wstring value;
  };

  Env& set(std::string name, std::string value) { return put(std::move(name), true, to_wide(value)); }
  Env& set(std::string name, const char* value) { return put(std::move(name), true, to_wide(value)); }
  Env& set(std::string name, const fs::path& value) { return put(std::move(name), true, value.wstring()); }
  // Any UTF-16, also what UTF-8 cannot say (an unpaired surrogate).
  Env& set_wide(std::string name, std::wstring value) { return put(std::move(name), true, std::move(value)); }
  Env& unset(std::string name) { return put(std::move(name), false, {}); }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  // Plain fields rather than optional<wstring>: GCC 12 takes moves of an empty one for reads of
  // uninitialised memory (-Wmaybe-uninitialized).
  Env& put(std::string name, bool present, std::wstring value) {
    for (auto& e : entries_)
      if (e.name == name) {
        e.present = present;
        e.value = std::move(value);
        return *this;
      }
    entries_.push_back(Entry{std::move(name), present, std::move(value)});
    return *this;
  }
  std::vector<Entry> entries_;
};

struct RunResult {
  bool started = false;
  bool timed_out = false;
  bool killed = false;  // ended by the caller's kill condition
  DWORD exit_code = 0;  // 3 when a line of the script waited for the overlay in vain
  bool finished() const { return started && !timed_out && !killed && exit_code == 0; }
};

// Writes the screen to a 24-bit BMP; used to answer the game's screenshot requests.
inline bool capture_screen_bmp(const fs::path& out) {
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  if (w <= 0 || h <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;  // bottom-up, as BMP files store rows
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (dib && bits) {
    HGDIOBJ old = SelectObject(mem, dib);
    ok = BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY) != 0;
    GdiFlush();
    SelectObject(mem, old);
    if (ok) {
      DWORD stride = (static_cast<DWORD>(w) * 3 + 3) & ~3u;
      DWORD image = stride * static_cast<DWORD>(h);
      BITMAPFILEHEADER fh{};
      fh.bfType = 0x4D42;
      fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
      fh.bfSize = fh.bfOffBits + image;
      std::ofstream f(out, std::ios::binary | std::ios::trunc);
      f.write(reinterpret_cast<const char*>(&fh), sizeof fh);
      f.write(reinterpret_cast<const char*>(&bi.bmiHeader), sizeof bi.bmiHeader);
      f.write(static_cast<const char*>(bits), image);
      ok = f.good();
    }
  }
  if (dib) DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return ok;
}

class GameFolder {
 public:
  // Named after the running test.
  GameFolder() : GameFolder(current_test_name()) {}
  explicit GameFolder(const std::string& name) {
    root_ = binary_dir() / "integration-runs" / to_wide(name);
    if (!wipe(root_)) ADD_FAILURE() << "cannot clear the game folder of an earlier run: " << root_.string();
    std::error_code ec;
    fs::create_directories(dir() / "mods" / "achievements", ec);
    fs::create_directories(local(), ec);
    copy(game_file(), dir() / "game.exe");
    copy(http_file(), dir() / "libHttpClient.GDK.dll");
    copy(dll_file(), dir() / "mods" / "achievements" / "achievements.dll");
  }
  GameFolder(GameFolder&& other) noexcept : root_(std::exchange(other.root_, {})) {}
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;
  GameFolder& operator=(GameFolder&&) = delete;
  ~GameFolder() {
    if (root_.empty() || ::testing::Test::HasFailure() || keep_runs()) return;
    wipe(root_);
  }

  const fs::path& root() const { return root_; }
  fs::path dir() const { return root_ / "game"; }
  fs::path data() const { return root_ / "data"; }
  fs::path local() const { return root_ / "local"; }

  // ACH_DIR at data(), LOCALAPPDATA at local(), every other variable the overlay reads removed.
  Env default_env() const {
    Env env;
    env.set("ACH_DIR", data()).set("LOCALAPPDATA", local());
    for (const char* name : {"QUON_DATA_DIR", "FENWY_DATA_DIR", "TOLVEK_DATA_DIR", "MIRELAN_DATA_DIR",
                             "PRUV_DATA_DIR", "QUON_GAME_DIR", "FENWY_GAME_DIR", "MIRELAN_GAME_DIR"})
      env.unset(name);
    return env;
  }

  void write_script(std::string_view text) const { write_file(dir() / "script.txt", text); }
  // A file in the game folder (a body for "string <file>", say); `relative` uses '/' or '\'.
  void write_game_file(std::string_view relative, std::string_view bytes) const {
    write_file(dir() / to_wide(relative), bytes);
  }
  // Puts a built file (a further stand-in) into the game folder: a hard link, or a copy where the
  // folder is on another file system. What stood there goes first, so that nothing is ever written
  // through a link into a built file. A file that a game which has just ended still holds cannot
  // be removed for a moment: if it is this very file it serves as it is, else it is moved aside.
  void copy(const fs::path& from, const fs::path& to) const {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    fs::remove(to, ec);
    if (fs::exists(to, ec)) {
      if (fs::equivalent(from, to, ec)) return;
      fs::path aside;
      for (int n = 1; aside.empty() || fs::exists(aside, ec); ++n)
        aside = fs::path(to) += L"." + std::to_wstring(n) + L".old";
      fs::rename(to, aside, ec);
    }
    fs::create_hard_link(from, to, ec);
    if (ec) fs::copy_file(from, to, ec);
    ASSERT_FALSE(ec) << "cannot copy " << from.string() << " to " << to.string() << ": " << ec.message();
  }

  // Runs game.exe (current folder: the game folder) with the script beside it.
  RunResult run(const Env& env, std::chrono::milliseconds timeout = std::chrono::seconds(60)) const {
    return run(env, timeout, nullptr);
  }
  RunResult run(const Env& env, std::chrono::milliseconds timeout, const std::function<bool()>& kill_when) const {
    RunResult result;
    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved;
    for (const Env::Entry& e : env.entries()) {
      std::wstring wname = to_wide(e.name);
      saved.emplace_back(wname, get_env(wname));
      SetEnvironmentVariableW(wname.c_str(), e.present ? e.value.c_str() : nullptr);
    }
    std::wstring exe = (dir() / "game.exe").wstring();
    std::wstring cmd = L"\"" + exe + L"\"";
    std::wstring cwd = dir().wstring();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring desktop = desktop_name();
    if (!desktop.empty()) si.lpDesktop = desktop.data();
    PROCESS_INFORMATION pi{};
    BOOL ok = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, cwd.c_str(), &si, &pi);
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
      SetEnvironmentVariableW(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
    if (!ok) {
      ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
      return result;
    }
    result.started = true;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    fs::path request = dir() / "shot-request.txt";
    for (;;) {
      if (WaitForSingleObject(pi.hProcess, kill_when ? 1 : 20) == WAIT_OBJECT_0) break;
      if (kill_when && kill_when()) {
        result.killed = true;
        TerminateProcess(pi.hProcess, 137);
        WaitForSingleObject(pi.hProcess, 5000);
        break;
      }
      if (file_exists(request)) answer_shot(request);
      if (std::chrono::steady_clock::now() >= deadline) {
        result.timed_out = true;
        TerminateProcess(pi.hProcess, 259);
        WaitForSingleObject(pi.hProcess, 5000);
        break;
      }
    }
    GetExitCodeProcess(pi.hProcess, &result.exit_code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return result;
  }

  // Games start on this desktop of the window station when it is set (by use_own_desktop), so that
  // tests searching the screen's windows never see them; else on the caller's.
  static std::wstring& desktop_name() {
    static std::wstring name;
    return name;
  }
  // Makes a desktop of this name for the games of this process to start on.
  static bool use_own_desktop(const std::wstring& name) {
    static HDESK desk = CreateDesktopW(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (desk) desktop_name() = L"WinSta0\\" + name;
    return desk != nullptr;
  }

  // Files after a run ("" when missing).
  std::string log() const { return read_file(data() / "achievements.log").value_or(""); }
  std::string log_at(const fs::path& data_folder) const {
    return read_file(data_folder / "achievements.log").value_or("");
  }
  std::string record() const { return read_file(dir() / "game-record.txt").value_or(""); }
  std::optional<std::string> data_file(std::string_view relative) const {
    return read_file(data() / to_wide(relative));
  }

 private:
  // Removes a folder whole. Every game folder links the same built files, and a file mapped by a
  // running game (of another test executable, or one that has only just ended) cannot be removed
  // under any of its names; such a file is moved aside into <runs>\.held, whose files go at a later
  // wipe once free, so that nothing of an earlier run's data is left behind. The folder .held
  // itself stays, as other test executables move files into it meanwhile. False when the folder
  // is still there.
  static bool wipe(const fs::path& root) {
    std::error_code ec;
    const fs::path held = root.parent_path() / ".held";
    std::vector<fs::path> old_aside;
    for (auto it = fs::directory_iterator(held, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
      old_aside.push_back(it->path());
    for (const fs::path& f : old_aside) fs::remove(f, ec);
    fs::remove_all(root, ec);
    if (!fs::exists(root, ec)) return true;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      std::error_code type_ec;
      if (!it->is_directory(type_ec)) files.push_back(it->path());
    }
    fs::create_directories(held, ec);
    for (const fs::path& f : files) {
      if (fs::remove(f, ec) || !fs::exists(f, ec)) continue;
      fs::path aside;
      for (int n = 1; aside.empty() || fs::exists(aside, ec); ++n)
        aside = held / (f.filename().wstring() + L"." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(n));
      fs::rename(f, aside, ec);
    }
    fs::remove_all(root, ec);
    return !fs::exists(root, ec);
  }

  static bool keep_runs() {
    static const bool keep = get_env(L"ACH_KEEP_RUNS").value_or(L"") == L"1";
    return keep;
  }

  static std::string current_test_name() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return "no-test";
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (auto& c : name)
      if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '<' || c == '>' || c == '|') c = '_';
    return name;
  }

  static std::optional<std::wstring> get_env(const std::wstring& name) {
    SetLastError(0);
    DWORD n = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::wstring();
    }
    std::wstring v(n, L'\0');
    DWORD got = GetEnvironmentVariableW(name.c_str(), v.data(), n);
    v.resize(got < n ? got : 0);
    return v;
  }

  void answer_shot(const fs::path& request) const {
    auto name = read_file(request);
    if (!name) return;  // still being moved into place
    while (!name->empty() && (name->back() == '\n' || name->back() == '\r')) name->pop_back();
    if (!name->empty()) capture_screen_bmp(dir() / (to_wide(*name) + L".bmp"));
    std::error_code ec;
    fs::remove(request, ec);
  }

  fs::path root_;
};

}  // namespace ach::it
