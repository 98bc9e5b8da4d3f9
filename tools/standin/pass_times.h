// How long the overlay's runtime passes take, seen from outside the mod: the stand-in game
// redirects the mod's import slots of SetWaitableTimer and WaitForSingleObject. The runtime thread
// ends every pass that has time left by setting its pacing timer and waiting on it, so the time
// from the end of one such wait to the next SetWaitableTimer is the work of one pass (of two or
// more when a pass overran its period and did not sleep). Times come from the real counter, not
// the mod's held clock.
//
// The mod's PlaySoundW slot is redirected too, to time each call and see which thread makes it.
// Wine's player, with no sound device here, returns in well under a millisecond; with
// STANDIN_PLAYER_STALL_MS=<first>,<stop> it stands in for a slow sound system instead: the first
// sound of the process first waits <first> ms (the audio device's set-up), and a stop while a sound
// still plays (within 1.2 s of its start) waits <stop> ms before it returns.
//
//   passes <label>   writes "passes <label> count <n> longest <us> mean <us> over-16ms <n>" for
//                    the passes since the previous passes line (or the mod's loading), the five
//                    longest as "passes <label> long <us> at <ms>" (ms since the game started), each
//                    pass that called the player, or asked another thread to, as
//                    "passes <label> sound-pass <us> at <ms>", and
//                    each call of the player as
//                    "passes <label> sound-call <us> at <ms> on <runtime|other>"
//                    and each read of the screen (from the mod's GetDC of the screen to its
//                    ReleaseDC, with the size of the one BitBlt between them) as
//                    "passes <label> screen-read <us> size <w>x<h> at <ms> on <runtime|other>",
//                    and of the pictures the runtime thread pushed to a layered window, the first
//                    and the longest as "passes <label> first-push <us> at <ms>" and
//                    "passes <label> longest-push <us> at <ms>", all of them together as
//                    "passes <label> pushes <n> total <us>", and each push over 10 ms as
//                    "passes <label> slow-push <us> at <ms>"
//
// Every sound the mod hands the player from memory is also written, as it was handed over, to
// played-<n>.wav (n from 1) in the folder given to keep_played_sounds, so that a test can compare
// what was played with what it expects.
//
// With STANDIN_SCREEN_READ_STALL_MS=<ms>, a read of the screen off the runtime thread first waits
// that long: a slow system's capture (a large screen, a busy machine), so that what the overlay
// does meanwhile can be seen.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "iat_standin.h"

namespace standin {

class PassTimes {
 public:
  // False when the mod imports neither function.
  bool attach(HMODULE mod, int64_t started_counter) {
    if (!mod) return false;
    InitializeSRWLock(&lock_);
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    frequency_ = f.QuadPart > 0 ? f.QuadPart : 10000000;
    started_ = started_counter;
    void** set = standin_find_slot(mod, "kernel32.dll", "SetWaitableTimer");
    void** wait = standin_find_slot(mod, "kernel32.dll", "WaitForSingleObject");
    void** play = standin_find_slot(mod, "winmm.dll", "PlaySoundW");
    if (!set || !wait) return false;
    instance() = this;
    real_set_ = reinterpret_cast<SetFn>(*set);
    real_wait_ = reinterpret_cast<WaitFn>(*wait);
    standin_write_slot(set, reinterpret_cast<void*>(&set_timer));
    standin_write_slot(wait, reinterpret_cast<void*>(&wait_one));
    void** get_dc = standin_find_slot(mod, "user32.dll", "GetDC");
    void** release_dc = standin_find_slot(mod, "user32.dll", "ReleaseDC");
    void** bit_blt = standin_find_slot(mod, "gdi32.dll", "BitBlt");
    if (get_dc && release_dc && bit_blt) {
      if (const char* stall = getenv("STANDIN_SCREEN_READ_STALL_MS")) stall_read_ = atoi(stall);
      real_get_dc_ = reinterpret_cast<GetDcFn>(*get_dc);
      real_release_dc_ = reinterpret_cast<ReleaseDcFn>(*release_dc);
      real_bit_blt_ = reinterpret_cast<BitBltFn>(*bit_blt);
      standin_write_slot(get_dc, reinterpret_cast<void*>(&get_dc_hook));
      standin_write_slot(release_dc, reinterpret_cast<void*>(&release_dc_hook));
      standin_write_slot(bit_blt, reinterpret_cast<void*>(&bit_blt_hook));
    }
    void** push = standin_find_slot(mod, "user32.dll", "UpdateLayeredWindow");
    void** push_indirect = standin_find_slot(mod, "user32.dll", "UpdateLayeredWindowIndirect");
    if (push) {
      real_push_ = reinterpret_cast<PushFn>(*push);
      standin_write_slot(push, reinterpret_cast<void*>(&push_hook));
    }
    if (push_indirect) {
      real_push_indirect_ = reinterpret_cast<PushIndirectFn>(*push_indirect);
      standin_write_slot(push_indirect, reinterpret_cast<void*>(&push_indirect_hook));
    }
    if (play) {
      if (const char* stall = getenv("STANDIN_PLAYER_STALL_MS")) sscanf(stall, "%d,%d", &stall_first_, &stall_stop_);
      real_play_ = reinterpret_cast<PlayFn>(*play);
      standin_write_slot(play, reinterpret_cast<void*>(&play_sound));
    }
    return true;
  }

  void keep_played_sounds(const std::wstring& folder) { played_folder_ = folder; }

  void report(const std::string& label, FILE* record) {
    if (!record) return;
    std::vector<std::pair<int64_t, int64_t>> passes;  // (length, end), in counter units
    std::vector<std::pair<int64_t, int64_t>> sound_passes;
    std::vector<SoundCall> calls;
    std::vector<ScreenRead> reads;
    std::vector<std::pair<int64_t, int64_t>> pushes;  // (length, end)
    AcquireSRWLockExclusive(&lock_);
    reads.swap(reads_);
    pushes.swap(pushes_);
    passes.swap(passes_);
    sound_passes.swap(sound_passes_);
    calls.swap(calls_);
    ReleaseSRWLockExclusive(&lock_);
    int64_t longest = 0, sum = 0;
    int over = 0;
    for (const auto& [length, end] : passes) {
      longest = std::max(longest, length);
      sum += length;
      if (micros(length) > 16000) ++over;
    }
    fprintf(record, "passes %s count %zu longest %lld mean %lld over-16ms %d\n", label.c_str(), passes.size(),
            static_cast<long long>(micros(longest)),
            static_cast<long long>(passes.empty() ? 0 : micros(sum) / static_cast<int64_t>(passes.size())), over);
    std::sort(passes.begin(), passes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < passes.size() && i < 5; ++i) {
      fprintf(record, "passes %s long %lld at %lld\n", label.c_str(), static_cast<long long>(micros(passes[i].first)),
              static_cast<long long>(micros(passes[i].second - started_) / 1000));
    }
    for (const auto& [length, end] : sound_passes) {
      fprintf(record, "passes %s sound-pass %lld at %lld\n", label.c_str(), static_cast<long long>(micros(length)),
              static_cast<long long>(micros(end - started_) / 1000));
    }
    for (const SoundCall& c : calls) {
      fprintf(record, "passes %s sound-call %lld at %lld on %s\n", label.c_str(), static_cast<long long>(micros(c.length)),
              static_cast<long long>(micros(c.end - started_) / 1000), c.on_runtime ? "runtime" : "other");
    }
    for (const ScreenRead& r : reads) {
      fprintf(record, "passes %s screen-read %lld size %dx%d at %lld on %s\n", label.c_str(),
              static_cast<long long>(micros(r.length)), r.width, r.height,
              static_cast<long long>(micros(r.end - started_) / 1000), r.on_runtime ? "runtime" : "other");
    }
    if (!pushes.empty()) {
      const auto longest_push = *std::max_element(pushes.begin(), pushes.end());
      fprintf(record, "passes %s first-push %lld at %lld\n", label.c_str(), static_cast<long long>(micros(pushes[0].first)),
              static_cast<long long>(micros(pushes[0].second - started_) / 1000));
      fprintf(record, "passes %s longest-push %lld at %lld\n", label.c_str(),
              static_cast<long long>(micros(longest_push.first)),
              static_cast<long long>(micros(longest_push.second - started_) / 1000));
      int64_t total = 0;
      for (const auto& [length, end] : pushes) total += length;
      fprintf(record, "passes %s pushes %zu total %lld\n", label.c_str(), pushes.size(), static_cast<long long>(micros(total)));
      for (const auto& [length, end] : pushes)
        if (micros(length) > 10000)
          fprintf(record, "passes %s slow-push %lld at %lld\n", label.c_str(), static_cast<long long>(micros(length)),
                  static_cast<long long>(micros(end - started_) / 1000));
    }
    fflush(record);
  }

 private:
  using SetFn = BOOL(WINAPI*)(HANDLE, const LARGE_INTEGER*, LONG, PTIMERAPCROUTINE, LPVOID, BOOL);
  using WaitFn = DWORD(WINAPI*)(HANDLE, DWORD);
  using PlayFn = BOOL(WINAPI*)(LPCWSTR, HMODULE, DWORD);
  using GetDcFn = HDC(WINAPI*)(HWND);
  using ReleaseDcFn = int(WINAPI*)(HWND, HDC);
  using BitBltFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, DWORD);
  struct ScreenRead {
    int64_t length;
    int64_t end;
    int width, height;
    bool on_runtime;
  };
  // A read of the screen in progress on one thread (the mod reads on at most two at a time).
  struct OpenRead {
    DWORD thread = 0;
    HDC dc = nullptr;
    int64_t start = 0;
    int width = 0, height = 0;
  };
  struct SoundCall {
    int64_t length;
    int64_t end;
    bool on_runtime;
  };

  static PassTimes*& instance() {
    static PassTimes* p = nullptr;
    return p;
  }
  static int64_t counter() {
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    return c.QuadPart;
  }
  int64_t micros(int64_t ticks) const { return ticks * 1000000 / frequency_; }

  static BOOL WINAPI set_timer(HANDLE timer, const LARGE_INTEGER* due, LONG period, PTIMERAPCROUTINE done,
                               LPVOID arg, BOOL resume) {
    PassTimes* self = instance();
    const int64_t now = counter();
    AcquireSRWLockExclusive(&self->lock_);
    if (self->timer_ == timer && self->woke_ != 0) {
      self->passes_.emplace_back(now - self->woke_, now);
      if (self->pass_played_) self->sound_passes_.emplace_back(now - self->woke_, now);
    }
    self->pass_played_ = false;
    self->in_pass_ = false;
    self->timer_ = timer;
    self->runtime_thread_ = GetCurrentThreadId();
    ReleaseSRWLockExclusive(&self->lock_);
    return self->real_set_(timer, due, period, done, arg, resume);
  }

  static DWORD WINAPI wait_one(HANDLE handle, DWORD ms) {
    PassTimes* self = instance();
    const DWORD r = self->real_wait_(handle, ms);
    AcquireSRWLockExclusive(&self->lock_);
    if (handle == self->timer_) {
      self->woke_ = counter();
      self->in_pass_ = true;
    }
    ReleaseSRWLockExclusive(&self->lock_);
    return r;
  }

  using PushFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);
  using PushIndirectFn = BOOL(WINAPI*)(HWND, const UPDATELAYEREDWINDOWINFO*);
  void pushed(int64_t start) {
    const int64_t end = counter();
    AcquireSRWLockExclusive(&lock_);
    if (GetCurrentThreadId() == runtime_thread_) pushes_.emplace_back(end - start, end);
    ReleaseSRWLockExclusive(&lock_);
  }
  static BOOL WINAPI push_hook(HWND w, HDC to, POINT* at, SIZE* size, HDC from, POINT* from_at, COLORREF key,
                               BLENDFUNCTION* blend, DWORD flags) {
    PassTimes* self = instance();
    const int64_t start = counter();
    const BOOL r = self->real_push_(w, to, at, size, from, from_at, key, blend, flags);
    self->pushed(start);
    return r;
  }
  static BOOL WINAPI push_indirect_hook(HWND w, const UPDATELAYEREDWINDOWINFO* info) {
    PassTimes* self = instance();
    const int64_t start = counter();
    const BOOL r = self->real_push_indirect_(w, info);
    self->pushed(start);
    return r;
  }

  static HDC WINAPI get_dc_hook(HWND window) {
    PassTimes* self = instance();
    const int64_t start = counter();
    HDC dc = self->real_get_dc_(window);
    if (!window && dc) {
      AcquireSRWLockExclusive(&self->lock_);
      for (OpenRead& o : self->open_)
        if (!o.dc) {
          o = OpenRead{GetCurrentThreadId(), dc, start, 0, 0};
          break;
        }
      ReleaseSRWLockExclusive(&self->lock_);
    }
    return dc;
  }

  static BOOL WINAPI bit_blt_hook(HDC to, int x, int y, int w, int h, HDC from, int fx, int fy, DWORD op) {
    PassTimes* self = instance();
    bool screen = false, runtime = false;
    AcquireSRWLockExclusive(&self->lock_);
    for (OpenRead& o : self->open_)
      if (o.dc && o.dc == from && o.thread == GetCurrentThreadId()) {
        o.width = w, o.height = h;
        screen = true;
        runtime = o.thread == self->runtime_thread_;
      }
    ReleaseSRWLockExclusive(&self->lock_);
    if (screen && !runtime && self->stall_read_ > 0) Sleep(static_cast<DWORD>(self->stall_read_));
    return self->real_bit_blt_(to, x, y, w, h, from, fx, fy, op);
  }

  static int WINAPI release_dc_hook(HWND window, HDC dc) {
    PassTimes* self = instance();
    const int r = self->real_release_dc_(window, dc);
    const int64_t end = counter();
    AcquireSRWLockExclusive(&self->lock_);
    for (OpenRead& o : self->open_)
      if (o.dc && o.dc == dc && o.thread == GetCurrentThreadId()) {
        if (o.width > 0) self->reads_.push_back({end - o.start, end, o.width, o.height, o.thread == self->runtime_thread_});
        o = OpenRead{};
      }
    ReleaseSRWLockExclusive(&self->lock_);
    return r;
  }

  static BOOL WINAPI play_sound(LPCWSTR sound, HMODULE module, DWORD flags) {
    PassTimes* self = instance();
    const int64_t start = counter();
    if (sound && !self->played_once_) {
      self->played_once_ = true;
      if (self->stall_first_ > 0) Sleep(static_cast<DWORD>(self->stall_first_));
    } else if (!sound && self->last_start_ != 0 && self->stall_stop_ > 0 &&
               start - self->last_start_ < self->frequency_ * 12 / 10) {
      Sleep(static_cast<DWORD>(self->stall_stop_));
    }
    if (sound) self->last_start_ = start;
    constexpr DWORD kFromMemory = 0x0004;  // SND_MEMORY
    if (sound && (flags & kFromMemory) && !self->played_folder_.empty()) self->keep_played(sound);
    const BOOL r = self->real_play_(sound, module, flags);
    const int64_t end = counter();
    AcquireSRWLockExclusive(&self->lock_);
    const bool on_runtime = GetCurrentThreadId() == self->runtime_thread_;
    // A call on another thread was asked for by the pass in progress, or by the last one when the
    // runtime thread already sleeps again.
    if (on_runtime || self->in_pass_) {
      self->pass_played_ = true;
    } else if (!self->passes_.empty() &&
               (self->sound_passes_.empty() || self->sound_passes_.back() != self->passes_.back())) {
      self->sound_passes_.push_back(self->passes_.back());
    }
    self->calls_.push_back({end - start, end, on_runtime});
    ReleaseSRWLockExclusive(&self->lock_);
    return r;
  }

  // A RIFF file in memory: its length is in its header.
  void keep_played(LPCWSTR sound) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(sound);
    if (memcmp(bytes, "RIFF", 4) != 0) return;
    const uint32_t size = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<uint32_t>(bytes[7]) << 24;
    if (size > (64u << 20)) return;
    const std::wstring path = played_folder_ + L"played-" + std::to_wstring(++played_count_) + L".wav";
    if (FILE* f = _wfopen(path.c_str(), L"wb")) {
      fwrite(bytes, 1, size_t(size) + 8, f);
      fclose(f);
    }
  }

  std::wstring played_folder_;
  int played_count_ = 0;
  SRWLOCK lock_{};
  PushFn real_push_ = nullptr;
  PushIndirectFn real_push_indirect_ = nullptr;
  std::vector<std::pair<int64_t, int64_t>> pushes_;
  GetDcFn real_get_dc_ = nullptr;
  ReleaseDcFn real_release_dc_ = nullptr;
  BitBltFn real_bit_blt_ = nullptr;
  int stall_read_ = 0;
  OpenRead open_[4];
  std::vector<ScreenRead> reads_;
  PlayFn real_play_ = nullptr;
  int stall_first_ = 0;
  int stall_stop_ = 0;
  bool played_once_ = false;  // the player's state: one thread calls it at a time
  int64_t last_start_ = 0;
  DWORD runtime_thread_ = 0;
  bool pass_played_ = false;
  bool in_pass_ = false;
  std::vector<std::pair<int64_t, int64_t>> sound_passes_;
  std::vector<SoundCall> calls_;
  int64_t frequency_ = 10000000;
  int64_t started_ = 0;
  SetFn real_set_ = nullptr;
  WaitFn real_wait_ = nullptr;
  HANDLE timer_ = nullptr;
  int64_t woke_ = 0;
  std::vector<std::pair<int64_t, int64_t>> passes_;
};

}  // namespace standin
