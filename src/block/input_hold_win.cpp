#include "block/input_hold_win.h"

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "base/ascii.h"
#include "base/utf.h"
#include "block/inline_jump.h"
#include "block/input_hold.h"
#include "block/page_reader.h"
#include "hook/process_win.h"

namespace ach {

namespace {

void* at(uint64_t address) { return reinterpret_cast<void*>(static_cast<uintptr_t>(address)); }

class WinCodeMemory final : public CodeMemory {
 public:
  MemoryFacts query(uint64_t address) override { return query_memory(address); }
  bool read(uint64_t address, std::span<uint8_t> out) override { return read_process_memory(address, out); }
  std::optional<uint32_t> make_writable(uint64_t address, std::size_t length) override {
    DWORD previous = 0;
    if (!VirtualProtect(at(address), length, PAGE_EXECUTE_READWRITE, &previous)) return std::nullopt;
    return previous;
  }
  void restore_protection(uint64_t address, std::size_t length, uint32_t protection) override {
    DWORD ignored = 0;
    VirtualProtect(at(address), length, protection, &ignored);
  }
  void store_pair(uint64_t address, uint8_t first, uint8_t second) override {
    const uint16_t pair = static_cast<uint16_t>(first | second << 8);
    if (address % 2 == 0) {
      __atomic_store_n(static_cast<uint16_t*>(at(address)), pair, __ATOMIC_RELEASE);
    } else {
      std::memcpy(at(address), &pair, 2);
    }
  }
  void write(uint64_t address, std::span<const uint8_t> bytes) override {
    std::memcpy(at(address), bytes.data(), bytes.size());
  }
  void flush(uint64_t address, std::size_t length) override {
    FlushInstructionCache(GetCurrentProcess(), at(address), length);
  }
  // The threads of one snapshot, as hooking libraries take it: all the room is made before the
  // first one is stopped, and nothing is allocated until the last one runs again.
  std::optional<std::span<const uint64_t>> stop_other_threads() override {
    try {
      ids_.clear();
      const DWORD process = GetCurrentProcessId();
      const DWORD self = GetCurrentThreadId();
      HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
      if (snapshot == INVALID_HANDLE_VALUE) return std::nullopt;
      THREADENTRY32 entry{};
      entry.dwSize = sizeof entry;
      bool more = Thread32First(snapshot, &entry) != FALSE;
      try {
        for (; more; more = Thread32Next(snapshot, &entry) != FALSE) {
          if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self) ids_.push_back(entry.th32ThreadID);
          entry.dwSize = sizeof entry;
        }
      } catch (...) {
        CloseHandle(snapshot);
        throw;
      }
      CloseHandle(snapshot);
      handles_.clear();
      ips_.clear();
      handles_.reserve(ids_.size());
      ips_.reserve(ids_.size());
    } catch (...) {
      return std::nullopt;
    }
    for (DWORD id : ids_) {
      HANDLE h = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT | THREAD_QUERY_INFORMATION,
                            FALSE, id);
      if (!h) continue;  // ended since the snapshot
      if (SuspendThread(h) == static_cast<DWORD>(-1)) {
        CloseHandle(h);
        continue;
      }
      handles_.push_back(h);
      // Also waits until the thread has really stopped.
      CONTEXT context{};
      context.ContextFlags = CONTEXT_CONTROL;
      if (!GetThreadContext(h, &context)) {
        resume_threads();  // a thread whose place is unknown: nothing may be written
        return std::nullopt;
      }
      ips_.push_back(context.Rip);
    }
    return std::span<const uint64_t>(ips_);
  }
  bool move_stopped_thread(std::size_t index, uint64_t address) override {
    if (index >= handles_.size()) return false;
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    if (!GetThreadContext(handles_[index], &context)) return false;
    context.Rip = address;
    return SetThreadContext(handles_[index], &context) != FALSE;
  }
  void resume_threads() override {
    for (HANDLE h : handles_) {
      ResumeThread(h);
      CloseHandle(h);
    }
    handles_.clear();
    ips_.clear();
  }

 private:
  std::vector<DWORD> ids_;
  std::vector<HANDLE> handles_;
  std::vector<uint64_t> ips_;
};

uint64_t module_base(HMODULE m) { return reinterpret_cast<uintptr_t>(m); }

class WinHoldPlatform final : public HoldPlatform {
 public:
  std::vector<ModuleInfo> modules() override { return process_.modules(); }
  std::unique_ptr<ImageReader> memory_image(uint64_t base) override {
    return std::make_unique<PageReader>(process_.memory_image(base));
  }
  std::optional<uint64_t> read_pointer(uint64_t address) override { return process_.read_pointer(address); }
  MemoryFacts query_memory(uint64_t address) override { return process_.query_memory(address); }
  std::optional<uint64_t> swap_slot(uint64_t slot, uint64_t value) override { return process_.swap_slot(slot, value); }

  uint64_t own_module() override {
    HMODULE m = nullptr;
    // An address inside this module identifies it, whatever its file is called. No reference is
    // taken, so there is nothing to release.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&run_input_hold_thread), &m))
      return 0;
    return module_base(m);
  }
  uint64_t load_library(const std::string& name) override { return module_base(LoadLibraryW(widen(name).c_str())); }
  uint64_t function(uint64_t module, const char* name) override {
    return reinterpret_cast<uintptr_t>(GetProcAddress(static_cast<HMODULE>(at(module)), name));
  }
  uint64_t function_by_ordinal(uint64_t module, uint16_t ordinal) override {
    // GetProcAddress takes a pointer value below 65536 as an ordinal instead of a name, and a
    // uint16_t cannot exceed that.
    return reinterpret_cast<uintptr_t>(
        GetProcAddress(static_cast<HMODULE>(at(module)), reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(ordinal))));
  }
  std::optional<std::string> env(const char* name) override { return process_.env(name); }
  bool write_inline_jump(uint64_t target, uint64_t detour) override { return write_inline_jump_here(target, detour); }
  // Looked up in the module list rather than by name: asked by name, Wine first looks for the
  // file along the whole search path, over a millisecond each time the runtime asks.
  uint64_t hold_loaded_module(const char* name) override {
    for (const ModuleInfo& m : enumerate_modules()) {
      // A base returned here carries a reference that the caller gives back with release_module. 0
      // also covers a module that was listed but could not be held.
      if (equal_ascii_nocase(m.name, name)) return hold_module(m.base) ? m.base : 0;
    }
    return 0;
  }
  bool hold_module(uint64_t base) override {
    HMODULE m = nullptr;
    // The lookup accepts any address within a module and adds a reference. If the module found
    // does not start at base, that reference is dropped again before reporting failure.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCWSTR>(at(base)), &m)) return false;
    if (module_base(m) == base) return true;
    FreeLibrary(m);
    return false;
  }
  void release_module(uint64_t base) override { FreeLibrary(static_cast<HMODULE>(at(base))); }
  void sleep_ms(uint32_t ms) override { Sleep(ms); }

 private:
  WinHookPlatform process_;
};

}  // namespace

std::unique_ptr<HoldPlatform> make_process_hold_platform() { return std::make_unique<WinHoldPlatform>(); }

bool write_inline_jump_here(uint64_t target, uint64_t detour) noexcept {
  try {
    // The same lock as the slot swaps: the jump's page may hold slots another thread rewrites.
    std::lock_guard<std::mutex> held(code_write_lock());
    WinCodeMemory code;
    return write_inline_jump(code, target, detour);
  } catch (...) {
    return false;  // the lock could not be taken: nothing written
  }
}

void run_input_hold_thread(LogFn log) noexcept {
  try {
    WinHoldPlatform platform;
    run_input_hold(platform, log);
  } catch (...) {
    // Every redirection is whole or not written at all; the thread just ends.
  }
}

void hold_sdl3_now(const LogFn& log) noexcept {
  // Only the runtime thread calls this, with every game window search.
  static Sdl3Held held;
  try {
    WinHoldPlatform platform;
    // The same held object is passed every time, so state from one search is there for the next.
    hold_sdl3(platform, log, held);
  } catch (...) {
  }
}

}  // namespace ach
