// The stand-in game's statistics: a private read-write region of its own memory laid out as the
// game keeps its statistics tables (stats_tables.h), for the overlay's stats pass to find.
//
// Script lines:
//   stats <file>   lay the tables the file describes out in the region (made on first use; laid out
//                  anew in place when its size stays, so the overlay's remembered region still
//                  holds them); writes "stats at <address> size <bytes> lines <n>" to the record
//   stats-free     free the region; writes "stats freed"
//   stats-filler <MiB>  reserve and commit <MiB> of private read-write memory in regions of 128 MiB
//                  (the last one smaller), every one eligible for the stats pass and holding no
//                  tables; its pages are never written, so they cost the machine nothing until read;
//                  writes "stats-filler regions <n> MiB <m>"
//   stats-filler free   release them; writes "stats-filler freed"
//   process-cpu <label> writes "process-cpu <label> at <ms> cpu <ms> passes <n> unix <s> background <b>
//                  read <MiB> calls <n>": the process's CPU time (every thread, ended ones too), the
//                  stats passes the mod has begun (its walks of the address space from 0x10000, seen
//                  through its VirtualQuery import slot), the wall clock, how many of the mod's
//                  threads asked for background processing mode (its SetThreadPriority slot), and
//                  the memory the mod has read of the process and in how many calls (its
//                  ReadProcessMemory slot); then "passes-ms <ms>": the passes' time so far, each
//                  from its walk's start to the last read of the thread that walked. Then a line
//                  "pass at <ms> read <MiB> calls <n> lasted <ms>" for each pass that ended since
//                  the last such report (a pass ends when the next one begins): when it began, and
//                  what the thread that walked read
// The file, one item a line (# starts a comment):
//   key <key> <percent>     a stat key with its percentage; key 0 is the game's completion share
//   other <key>             a key of the key block without a value
//   time <total|jason|lucia|together> <ms>
//   region <MiB>            the region's size, 1 to 128 (default 8)
//   at <KiB>                where the tables begin in it (default: 256 KiB before its end)
// Keys are decimal or 0x.. hexadecimal.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "iat_standin.h"
#include "stats_tables.h"

namespace standin {

struct StatsRegion {
  uint8_t* base = nullptr;
  size_t size = 0;
};

inline StatsRegion& stats_region() {
  static StatsRegion r;
  return r;
}

inline void stats_free_line(FILE* record) {
  StatsRegion& r = stats_region();
  if (r.base) VirtualFree(r.base, 0, MEM_RELEASE);
  r = StatsRegion{};
  if (record) {
    fprintf(record, "stats freed\n");
    fflush(record);
  }
}

inline std::vector<void*>& stats_filler() {
  static std::vector<void*> regions;
  return regions;
}

inline void stats_filler_line(const std::string& arg, FILE* record) {
  std::vector<void*>& regions = stats_filler();
  if (arg == "free") {
    for (void* p : regions) VirtualFree(p, 0, MEM_RELEASE);
    regions.clear();
    if (record) fprintf(record, "stats-filler freed\n");
  } else {
    size_t left = static_cast<size_t>(strtoull(arg.c_str(), nullptr, 0)) << 20;
    size_t made = 0;
    while (left >= (size_t{1} << 20)) {
      const size_t size = left < (size_t{128} << 20) ? left : (size_t{128} << 20);
      void* p = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
      if (!p) break;
      regions.push_back(p);
      made += size;
      left -= size;
    }
    if (record) fprintf(record, "stats-filler regions %zu MiB %zu\n", regions.size(), made >> 20);
  }
  if (record) fflush(record);
}

// The mod's walks of the address space: each stats pass begins one at 0x10000.
class StatsPassCount {
 public:
  static void attach(HMODULE mod) {
    if (!mod) return;
    void** slot = standin_find_slot(mod, "kernel32.dll", "VirtualQuery");
    if (!slot) return;
    real() = reinterpret_cast<QueryFn>(*slot);
    standin_write_slot(slot, reinterpret_cast<void*>(&query));
    if (void** priority = standin_find_slot(mod, "kernel32.dll", "SetThreadPriority")) {
      real_priority() = reinterpret_cast<PriorityFn>(*priority);
      standin_write_slot(priority, reinterpret_cast<void*>(&set_priority));
    }
    if (void** read = standin_find_slot(mod, "kernel32.dll", "ReadProcessMemory")) {
      real_read() = reinterpret_cast<ReadFn>(*read);
      standin_write_slot(read, reinterpret_cast<void*>(&read_memory));
    }
  }
  static long count() { return passes().load(); }
  // The mod's threads that asked for background processing mode.
  static long background() { return background_calls().load(); }
  // Bytes the mod asked ReadProcessMemory for, and its calls.
  static uint64_t read_bytes() { return read_totals()[0].load(); }
  static uint64_t read_calls() { return read_totals()[1].load(); }

 private:
  using ReadFn = BOOL(WINAPI*)(HANDLE, LPCVOID, LPVOID, SIZE_T, SIZE_T*);
  static ReadFn& real_read() {
    static ReadFn f = nullptr;
    return f;
  }
  static std::atomic<uint64_t>* read_totals() {
    static std::atomic<uint64_t> n[2]{};
    return n;
  }
  static BOOL WINAPI read_memory(HANDLE process, LPCVOID address, LPVOID out, SIZE_T size, SIZE_T* got) {
    read_totals()[0] += size;
    ++read_totals()[1];
    const BOOL ok = real_read()(process, address, out, size, got);
    if (GetCurrentThreadId() == walker().load()) {
      last_read().store(ticks());
      pass_bytes() += size;
      ++pass_calls();
    }
    return ok;
  }
  static std::atomic<uint64_t>& pass_bytes() {
    static std::atomic<uint64_t> n{0};
    return n;
  }
  static std::atomic<uint64_t>& pass_calls() {
    static std::atomic<uint64_t> n{0};
    return n;
  }

 public:
  struct Pass {
    int64_t start = 0, lasted = 0;
    uint64_t bytes = 0, calls = 0;
  };
  // The passes that ended since the last call.
  static std::vector<Pass> take_ended() {
    std::lock_guard<std::mutex> hold(ended_lock());
    std::vector<Pass> out;
    out.swap(ended());
    return out;
  }

 private:
  static std::mutex& ended_lock() {
    static std::mutex m;
    return m;
  }
  static std::vector<Pass>& ended() {
    static std::vector<Pass> v;
    return v;
  }
  static int64_t ticks() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
  }
  // The thread of the latest walk, its start, the last read that thread made, and the time of the
  // walks before it.
  static std::atomic<DWORD>& walker() {
    static std::atomic<DWORD> id{0};
    return id;
  }
  static std::atomic<int64_t>& walk_start() {
    static std::atomic<int64_t> t{0};
    return t;
  }
  static std::atomic<int64_t>& last_read() {
    static std::atomic<int64_t> t{0};
    return t;
  }
  static std::atomic<int64_t>& earlier_passes() {
    static std::atomic<int64_t> t{0};
    return t;
  }
  static void walk_begins() {
    const int64_t now = ticks();
    const int64_t start = walk_start().load(), last = last_read().load();
    if (start && last > start) earlier_passes() += last - start;
    if (start) {
      std::lock_guard<std::mutex> hold(ended_lock());
      ended().push_back({start, last > start ? last - start : 0, pass_bytes().exchange(0), pass_calls().exchange(0)});
    }
    walk_start().store(now);
    last_read().store(now);
    walker().store(GetCurrentThreadId());
  }

 public:
  static double passes_ms() {
    LARGE_INTEGER freq{};
    QueryPerformanceFrequency(&freq);
    const int64_t start = walk_start().load(), last = last_read().load();
    const int64_t t = earlier_passes().load() + (start && last > start ? last - start : 0);
    return static_cast<double>(t) * 1000.0 / static_cast<double>(freq.QuadPart);
  }

 private:
  using PriorityFn = BOOL(WINAPI*)(HANDLE, int);
  static PriorityFn& real_priority() {
    static PriorityFn f = nullptr;
    return f;
  }
  static std::atomic<long>& background_calls() {
    static std::atomic<long> n{0};
    return n;
  }
  static BOOL WINAPI set_priority(HANDLE thread, int priority) {
    if (priority == THREAD_MODE_BACKGROUND_BEGIN) ++background_calls();
    return real_priority()(thread, priority);
  }
  using QueryFn = SIZE_T(WINAPI*)(LPCVOID, PMEMORY_BASIC_INFORMATION, SIZE_T);
  static QueryFn& real() {
    static QueryFn f = nullptr;
    return f;
  }
  static std::atomic<long>& passes() {
    static std::atomic<long> n{0};
    return n;
  }
  static SIZE_T WINAPI query(LPCVOID address, PMEMORY_BASIC_INFORMATION info, SIZE_T size) {
    if (reinterpret_cast<uintptr_t>(address) == 0x10000) {
      ++passes();
      walk_begins();
    }
    return real()(address, info, size);
  }
};

inline void process_cpu_line(const std::string& label, int64_t started_counter, FILE* record) {
  if (!record) return;
  FILETIME c, e, k, u;
  GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
  auto ms = [](const FILETIME& f) {
    return static_cast<double>((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000.0;
  };
  LARGE_INTEGER now{}, freq{};
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&freq);
  fprintf(record, "process-cpu %s at %.1f cpu %.1f passes %ld unix %lld background %ld read %.1f calls %llu passes-ms %.0f\n",
          label.c_str(),
          static_cast<double>(now.QuadPart - started_counter) * 1000.0 / static_cast<double>(freq.QuadPart),
          ms(k) + ms(u), StatsPassCount::count(), static_cast<long long>(time(nullptr)),
          StatsPassCount::background(), static_cast<double>(StatsPassCount::read_bytes()) / (1 << 20),
          static_cast<unsigned long long>(StatsPassCount::read_calls()), StatsPassCount::passes_ms());
  const double per_ms = static_cast<double>(freq.QuadPart) / 1000.0;
  for (const StatsPassCount::Pass& p : StatsPassCount::take_ended())
    fprintf(record, "pass at %.0f read %.1f calls %llu lasted %.0f\n",
            static_cast<double>(p.start - started_counter) / per_ms, static_cast<double>(p.bytes) / (1 << 20),
            static_cast<unsigned long long>(p.calls), static_cast<double>(p.lasted) / per_ms);
  fflush(record);
}

inline void stats_line(const std::wstring& file, FILE* record) {
  std::ifstream in(std::filesystem::path(file), std::ios::binary);
  ach::standin::StatsTables t;
  size_t mib = 8;
  long long at_kib = -1;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string item, a, b;
    f >> item >> a >> b;
    if (item == "key") {
      t.values.push_back({static_cast<uint32_t>(strtoul(a.c_str(), nullptr, 0)), strtof(b.c_str(), nullptr)});
    } else if (item == "other") {
      t.other_keys.push_back(static_cast<uint32_t>(strtoul(a.c_str(), nullptr, 0)));
    } else if (item == "time") {
      const int64_t ms = strtoll(b.c_str(), nullptr, 0);
      if (a == "total") t.total = ms;
      if (a == "jason") t.jason = ms;
      if (a == "lucia") t.lucia = ms;
      if (a == "together") t.together = ms;
    } else if (item == "region") {
      mib = strtoul(a.c_str(), nullptr, 0);
    } else if (item == "at") {
      at_kib = strtoll(a.c_str(), nullptr, 0);
    }
  }
  if (mib < 1) mib = 1;
  if (mib > 128) mib = 128;
  const size_t size = mib << 20;
  StatsRegion& r = stats_region();
  if (r.base && r.size != size) stats_free_line(nullptr);
  if (!r.base) {
    r.base = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    r.size = r.base ? size : 0;
  }
  if (!r.base) {
    if (record) fprintf(record, "stats no memory\n");
    return;
  }
  std::memset(r.base, 0, r.size);
  const uint64_t offset = at_kib >= 0 ? static_cast<uint64_t>(at_kib) << 10 : r.size - (256u << 10);
  const uint64_t end = ach::standin::lay_out_stats_tables(std::span<uint8_t>(r.base, r.size),
                                                          reinterpret_cast<uintptr_t>(r.base), offset, t);
  if (record) {
    fprintf(record, "stats at %#llx size %llu lines %llu%s\n",
            static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(r.base)),
            static_cast<unsigned long long>(r.size), static_cast<unsigned long long>(t.values.size()),
            end ? "" : " (did not fit)");
    fflush(record);
  }
}

}  // namespace standin
