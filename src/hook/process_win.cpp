#include "hook/process_win.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/utf.h"
#include "hook/detours_win.h"

namespace ach {

namespace {

std::string utf8_of(const wchar_t* text, std::size_t length) {
  return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

std::wstring wide_of(std::string_view text) {
  std::u16string w = utf8_to_utf16(text);
  return std::wstring(w.begin(), w.end());
}

bool executable_protection(DWORD protect) {
  switch (protect & 0xFF) {
    case PAGE_EXECUTE:
    case PAGE_EXECUTE_READ:
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Blanks separate arguments, quotes group, and backslashes are literal unless they come before a
// quote.
std::vector<std::wstring> split_command_line(const wchar_t* line) {
  std::vector<std::wstring> args;
  if (!line) return args;
  const wchar_t* p = line;
  // The program name ends at the next blank, or at its closing quote; backslashes are plain.
  std::wstring program;
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') program.push_back(*p++);
    if (*p == L'"') ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') program.push_back(*p++);
  }
  args.push_back(program);
  for (;;) {
    while (*p == L' ' || *p == L'\t') ++p;
    if (!*p) break;
    std::wstring arg;
    bool quoted = false;
    while (*p && (quoted || (*p != L' ' && *p != L'\t'))) {
      std::size_t slashes = 0;
      while (*p == L'\\') {
        ++slashes;
        ++p;
      }
      if (*p == L'"') {
        arg.append(slashes / 2, L'\\');
        if (slashes % 2) {
          arg.push_back(L'"');
        } else if (quoted && p[1] == L'"') {
          arg.push_back(L'"');
          ++p;
        } else {
          quoted = !quoted;
        }
        ++p;
      } else {
        arg.append(slashes, L'\\');
        if (*p && (quoted || (*p != L' ' && *p != L'\t'))) arg.push_back(*p++);
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}
namespace {

// Every page of the range committed and accessible. ReadProcessMemory alone would do on Windows,
// but Wine's reads of this process see through page protections, and a touched guard page would
// lose its guard.
bool range_accessible(uint64_t address, uint64_t length) {
  const uint64_t end = address + length;
  while (address < end) {
    MEMORY_BASIC_INFORMATION mbi{};
    if (VirtualQuery(reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), &mbi, sizeof mbi) == 0)
      return false;
    if (mbi.State != MEM_COMMIT || (mbi.Protect & (PAGE_NOACCESS | PAGE_GUARD)) || mbi.Protect == 0) return false;
    uint64_t next = reinterpret_cast<uintptr_t>(mbi.BaseAddress) + mbi.RegionSize;
    if (next <= address) return false;
    address = next;
  }
  return true;
}

}  // namespace

bool read_process_memory(uint64_t address, std::span<uint8_t> out) {
  if (address <= 0xFFFF || out.empty()) return false;
  if (address + out.size() < address) return false;
  if (!range_accessible(address, out.size())) return false;
  SIZE_T got = 0;
  if (!ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void*>(static_cast<uintptr_t>(address)),
                         out.data(), out.size(), &got))
    return false;
  return got == out.size();
}

std::optional<uint64_t> read_process_pointer(uint64_t address) {
  uint64_t v = 0;
  if (!read_process_memory(address, std::span<uint8_t>(reinterpret_cast<uint8_t*>(&v), sizeof v)))
    return std::nullopt;
  return v;
}

bool MemoryImageReader::read_into(uint32_t rva, std::span<uint8_t> out) const {
  return read_process_memory(base_ + rva, out);
}

std::vector<ModuleInfo> enumerate_modules() {
  constexpr DWORD room = 2048;
  std::vector<HMODULE> handles(room);
  DWORD needed = 0;
  HANDLE self = GetCurrentProcess();
  if (!K32EnumProcessModules(self, handles.data(), static_cast<DWORD>(handles.size() * sizeof(HMODULE)), &needed))
    return {};
  std::size_t count = std::min<std::size_t>(needed / sizeof(HMODULE), room);
  std::vector<ModuleInfo> out;
  out.reserve(count);
  wchar_t name[260];
  wchar_t path[1024];
  for (std::size_t i = 0; i < count; ++i) {
    ModuleInfo m;
    m.base = reinterpret_cast<uintptr_t>(handles[i]);
    DWORD k = std::min<DWORD>(GetModuleFileNameW(handles[i], path, 1024), 1024);
    m.path = utf8_of(path, k);
    // The base name is the last part of the path. Asking for it apart walks the loader's list
    // through process-memory reads, once per module: under Wine each read is a round trip to its
    // server, which the game's own calls then queue behind.
    DWORD cut = k;
    while (cut > 0 && path[cut - 1] != L'\\' && path[cut - 1] != L'/') --cut;
    if (k > cut) {
      m.name = utf8_of(path + cut, std::min<DWORD>(k - cut, 260));
    } else {
      DWORD n = K32GetModuleBaseNameW(self, handles[i], name, 260);
      m.name = utf8_of(name, std::min<DWORD>(n, 260));
    }
    out.push_back(std::move(m));
  }
  return out;
}

MemoryFacts query_memory(uint64_t address) {
  MEMORY_BASIC_INFORMATION mbi{};
  if (VirtualQuery(reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), &mbi, sizeof mbi) == 0)
    return {};
  MemoryFacts f;
  f.committed = mbi.State == MEM_COMMIT;
  f.executable = f.committed && executable_protection(mbi.Protect);
  f.guard = (mbi.Protect & PAGE_GUARD) != 0;
  f.allocation_base = reinterpret_cast<uintptr_t>(mbi.AllocationBase);
  return f;
}

std::mutex& code_write_lock() {
  static std::mutex lock;
  return lock;
}

std::optional<uint64_t> swap_slot(uint64_t slot_address, uint64_t new_target) {
  if (slot_address <= 0xFFFF) return std::nullopt;
  std::lock_guard<std::mutex> held(code_write_lock());
  void* slot = reinterpret_cast<void*>(static_cast<uintptr_t>(slot_address));
  MEMORY_BASIC_INFORMATION mbi{};
  if (VirtualQuery(slot, &mbi, sizeof mbi) == 0 || mbi.State != MEM_COMMIT || (mbi.Protect & PAGE_GUARD))
    return std::nullopt;
  // A slot that shares its page with code must keep it executable while the page is writable, or a
  // game thread running there would fault.
  DWORD writable = executable_protection(mbi.Protect) ? PAGE_EXECUTE_READWRITE : PAGE_READWRITE;
  DWORD previous = 0;
  if (!VirtualProtect(slot, 8, writable, &previous)) return std::nullopt;
  uint64_t old = 0;
  bool readable = read_process_pointer(slot_address).has_value();
  if (readable) {
    if (slot_address % 8 == 0) {
      old = static_cast<uint64_t>(
          InterlockedExchange64(static_cast<volatile LONG64*>(slot), static_cast<LONG64>(new_target)));
    } else {
      std::memcpy(&old, slot, 8);
      std::memcpy(slot, &new_target, 8);
    }
  }
  DWORD ignored = 0;
  VirtualProtect(slot, 8, previous, &ignored);
  FlushInstructionCache(GetCurrentProcess(), slot, 8);
  if (!readable) return std::nullopt;
  return old;
}

std::optional<std::vector<uint8_t>> WinHookPlatform::read_file(const std::string& path) {
  HANDLE f = CreateFileW(wide_of(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::vector<uint8_t>> out;
  LARGE_INTEGER size{};
  // Far beyond any game executable; keeps a huge or growing file from taking the thread's memory.
  constexpr LONGLONG most = 1LL << 31;
  if (GetFileSizeEx(f, &size) && size.QuadPart >= 0 && size.QuadPart <= most) {
    try {
      std::vector<uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
      std::size_t done = 0;
      bool ok = true;
      while (done < bytes.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 24));
        DWORD got = 0;
        if (!ReadFile(f, bytes.data() + done, chunk, &got, nullptr) || got == 0) {
          ok = false;
          break;
        }
        done += got;
      }
      if (ok) out = std::move(bytes);
    } catch (...) {
      out.reset();
    }
  }
  CloseHandle(f);
  return out;
}

std::optional<std::string> WinHookPlatform::env(const char* name) {
  std::wstring wname = wide_of(name);
  DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring value(n, L'\0');
  DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  if (got == 0 || got >= n) return std::nullopt;
  value.resize(got);
  return utf8_of(value.data(), value.size());
}

std::optional<std::string> WinHookPlatform::argument_file_folder() {
  std::vector<std::wstring> args = split_command_line(GetCommandLineW());
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].empty()) continue;
    DWORD attrs = GetFileAttributesW(args[i].c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) continue;
    wchar_t full[1024];
    wchar_t* file_part = nullptr;
    DWORD n = GetFullPathNameW(args[i].c_str(), 1024, full, &file_part);
    if (n == 0 || n >= 1024 || !file_part || file_part == full) return std::nullopt;
    std::size_t folder = static_cast<std::size_t>(file_part - full);
    if (folder > 1 && (full[folder - 1] == L'\\' || full[folder - 1] == L'/') && full[folder - 2] != L':') --folder;
    return utf8_of(full, folder);
  }
  return std::nullopt;
}

std::optional<std::string> WinHookPlatform::current_folder() {
  wchar_t buf[1024];
  DWORD n = GetCurrentDirectoryW(1024, buf);
  if (n == 0 || n >= 1024) return std::nullopt;
  return utf8_of(buf, n);
}

std::vector<std::string> WinHookPlatform::list_folder(const std::string& folder) {
  std::vector<std::string> out;
  if (folder.empty()) return out;
  std::string prefix = folder;
  if (prefix.back() != '\\' && prefix.back() != '/') prefix.push_back('\\');
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(wide_of(prefix + "*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    out.push_back(prefix + utf8_of(data.cFileName, wcsnlen(data.cFileName, MAX_PATH)));
  } while (FindNextFileW(h, &data));
  FindClose(h);
  return out;
}

uint64_t WinHookPlatform::now_ms() { return GetTickCount64(); }
void WinHookPlatform::sleep_ms(uint32_t ms) { Sleep(ms); }

void WinHookPlatform::set_saved_targets(uint64_t bytes_target, uint64_t string_target) {
  set_body_targets(reinterpret_cast<BodyBytesFn>(static_cast<uintptr_t>(bytes_target)),
                   reinterpret_cast<BodyStringFn>(static_cast<uintptr_t>(string_target)));
}

uint64_t WinHookPlatform::bytes_detour() { return reinterpret_cast<uintptr_t>(&body_bytes_detour); }
uint64_t WinHookPlatform::string_detour() { return reinterpret_cast<uintptr_t>(&body_string_detour); }

}  // namespace ach
