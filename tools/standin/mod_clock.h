// The mod's clock, held by the stand-in game so a script picks the exact frame a picture shows.
//
// The mod times every animation from its monotonic clock, which on Windows is
// QueryPerformanceCounter. After loading the mod the game redirects the mod's import slot of that
// function to `held_counter`, which passes the real counter through (less the time spent held)
// until the script holds it. While held, every reading is the same instant, so the overlay draws
// the same frame pass after pass, however fast or slow the machine is; `step` moves that instant on
// by an exact amount. Only the mod's own slot changes: the game, Wine and the system keep the real
// clock.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace standin {

class ModClock {
 public:
  // Redirects the mod's QueryPerformanceCounter slot; false when the mod does not import it.
  bool attach(HMODULE mod) {
    if (!mod || attached_) return attached_;
    InitializeSRWLock(&lock_);
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    frequency_ = f.QuadPart > 0 ? f.QuadPart : 10000000;
    void** slot = find_slot(reinterpret_cast<uint8_t*>(mod), "kernel32.dll", "QueryPerformanceCounter");
    if (!slot) return false;
    DWORD old = 0;
    if (!VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old)) return false;
    real_ = reinterpret_cast<Counter>(*slot);
    instance() = this;
    *slot = reinterpret_cast<void*>(&held_counter);
    VirtualProtect(slot, sizeof(void*), old, &old);
    attached_ = true;
    return true;
  }

  bool attached() const { return attached_; }

  void hold() {
    AcquireSRWLockExclusive(&lock_);
    if (!held_) frozen_ = real_now() - offset_;
    held_ = true;
    ReleaseSRWLockExclusive(&lock_);
  }
  void step(double ms) {
    AcquireSRWLockExclusive(&lock_);
    if (held_ && ms > 0) frozen_ += static_cast<int64_t>(ms * static_cast<double>(frequency_) / 1000.0);
    ReleaseSRWLockExclusive(&lock_);
  }
  void run() {
    AcquireSRWLockExclusive(&lock_);
    if (held_) offset_ = real_now() - frozen_;
    held_ = false;
    ReleaseSRWLockExclusive(&lock_);
  }
  bool held() {
    AcquireSRWLockShared(&lock_);
    bool h = held_;
    ReleaseSRWLockShared(&lock_);
    return h;
  }
  // How often the mod has read its clock; its runtime reads it at the start and the end of every
  // pass, so a few more readings mean a whole pass (drawing and pushing its frame) has been done.
  uint64_t reads() {
    AcquireSRWLockShared(&lock_);
    uint64_t n = reads_;
    ReleaseSRWLockShared(&lock_);
    return n;
  }

 private:
  using Counter = BOOL(WINAPI*)(LARGE_INTEGER*);

  static ModClock*& instance() {
    static ModClock* clock = nullptr;
    return clock;
  }

  static BOOL WINAPI held_counter(LARGE_INTEGER* out) {
    ModClock* c = instance();
    if (!out) return FALSE;
    AcquireSRWLockExclusive(&c->lock_);
    out->QuadPart = c->held_ ? c->frozen_ : c->real_now() - c->offset_;
    ++c->reads_;
    ReleaseSRWLockExclusive(&c->lock_);
    return TRUE;
  }

  int64_t real_now() const {
    LARGE_INTEGER v{};
    real_(&v);
    return v.QuadPart;
  }

  static bool same_name(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
      char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
      char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
      if (x != y) return false;
    }
    return *a == *b;
  }

  // The import slot of `function` from `library` in a loaded module, by the names of its lookup table.
  static void** find_slot(uint8_t* base, const char* library, const char* function) {
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return nullptr;
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return nullptr;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
      if (!same_name(reinterpret_cast<const char*>(base + d->Name), library)) continue;
      if (!d->OriginalFirstThunk) continue;
      auto* names = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + d->OriginalFirstThunk);
      auto* slots = reinterpret_cast<void**>(base + d->FirstThunk);
      for (size_t i = 0; names[i].u1.AddressOfData; ++i) {
        if (IMAGE_SNAP_BY_ORDINAL64(names[i].u1.Ordinal)) continue;
        auto* byname = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData);
        if (std::strcmp(reinterpret_cast<const char*>(byname->Name), function) == 0) return &slots[i];
      }
    }
    return nullptr;
  }

  SRWLOCK lock_ = SRWLOCK_INIT;
  Counter real_ = nullptr;
  int64_t frequency_ = 10000000;
  int64_t frozen_ = 0;
  int64_t offset_ = 0;
  uint64_t reads_ = 0;
  bool held_ = false;
  bool attached_ = false;
};

}  // namespace standin
