// What a stats pass costs in a game-sized process: allocates regions of heap-like memory (about
// 600 MiB in all) with the statistics tables near the end of the last one, then times passes on a
// thread of their own, as the overlay runs them: the first over every region, later ones starting
// with the remembered region. Prints the wall time and the thread's CPU time of each.
//
//   stats-cost.exe [passes]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "stats/goals.h"
#include "stats/region_source_win.h"
#include "stats/stats_slot.h"
#include "stats_tables.h"

namespace {

uint8_t* heap_region(size_t size, uint32_t seed) {
  auto* p = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!p) return nullptr;
  uint64_t x = 0x9E3779B97F4A7C15ull ^ seed;
  for (size_t off = 0; off + 8 <= size; off += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    uint64_t v = (x >> 60) < 6 ? (x & 0xFF) : x;
    if ((x >> 60) < 3) v = 0;
    std::memcpy(p + off, &v, 8);
  }
  return p;
}

double filetime_ms(const FILETIME& f) {
  return static_cast<double>((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000.0;
}

}  // namespace

int main(int argc, char** argv) {
  const int passes = argc > 1 ? std::atoi(argv[1]) : 5;
  const size_t MiB = size_t{1} << 20;
  size_t total = 0;
  const size_t sizes[] = {4, 16, 96, 8, 32, 64, 2, 128, 24, 48, 12, 100, 64};
  uint32_t seed = 1;
  for (size_t s : sizes) {
    if (heap_region(s * MiB, seed++)) total += s * MiB;
  }
  const size_t table_size = 64 * MiB;
  uint8_t* tables = heap_region(table_size, 99);
  if (!tables) return 1;
  total += table_size;
  ach::standin::StatsTables t;
  for (size_t i = 0; i < ach::kGoalCount; ++i) t.values.push_back({ach::wanted_stat_keys()[i], float(i)});
  for (uint32_t k = 0; k < 400; ++k) t.values.push_back({0x51000000u + k * 7919u, float(k % 100)});
  t.values.push_back({0, 50.0f});
  t.total = 3600000;
  ach::standin::lay_out_stats_tables(std::span<uint8_t>(tables, table_size), reinterpret_cast<uintptr_t>(tables),
                                     table_size - 512 * 1024, t);
  std::printf("laid out %zu MiB in %zu regions, tables at %p\n", total / MiB, std::size(sizes) + 1,
              static_cast<void*>(tables));

  ach::StatsSlot slot;
  ach::StatsPassMemory memory;
  for (int i = 0; i < passes; ++i) {
    LARGE_INTEGER f, a, b;
    QueryPerformanceFrequency(&f);
    double cpu = 0;
    size_t lines = 0;
    slot.try_begin();
    QueryPerformanceCounter(&a);
    std::thread pass([&] {
      ach::ProcessRegionSource source;
      ach::run_stats_thread(source, slot, memory, ach::wanted_stat_keys());
      FILETIME c, e, k, u;
      GetThreadTimes(GetCurrentThread(), &c, &e, &k, &u);
      cpu = filetime_ms(k) + filetime_ms(u);
    });
    pass.join();
    QueryPerformanceCounter(&b);
    if (auto snap = slot.take()) lines = snap->line_count();
    std::printf("pass %d: %.1f ms wall, %.1f ms thread CPU, %zu lines%s\n", i + 1,
                1000.0 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart), cpu, lines,
                i == 0 ? " (every region)" : " (the remembered region first)");
  }
  return 0;
}
