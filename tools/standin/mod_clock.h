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

#include "iat_standin.h"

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
    void** slot = standin_find_slot(mod, "kernel32.dll", "QueryPerformanceCounter");
    if (!slot) return false;
    real_ = reinterpret_cast<Counter>(*slot);
    instance() = this;
    standin_write_slot(slot, reinterpret_cast<void*>(&held_counter));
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
