// The stats pass over 128 MiB of memory beside a plain vectorised scan of the same bytes for the
// first marker; a later pass that starts with the remembered region; and hostile memory in which
// every 16-byte word addresses itself, with the pass's own peak memory.
//
// Compare in one run: BM_StatsPass_TablesNearEnd against BM_MarkerScan (goal: at most 3×),
// BM_StatsPass_Remembered against BM_StatsPass_Cold, and BM_StatsPass_SelfAddressed's time (goal:
// under 2 s) and its peak_own_MiB counter (goal: under 64 MiB beside the region).
//
// A region without tables, 128 MiB in which no aligned word is the first marker and no byte is
// 0xA5: BM_NoMarker_Search (the search a pass makes of it) beside BM_NoMarker_Memchr (memchr for
// the absent byte over the same bytes) and BM_NoMarker_Decode (the decoder's own pass over it,
// marking blocks as it looks for the marker). As the Windows source reads it, a piece at a time:
// BM_NoMarker_CopyAndSearchPieces (each 1 MiB piece copied into one buffer and searched there)
// beside BM_NoMarker_CopyPieces (the copies alone) and BM_NoMarker_CopyWholeAndDecode (the region
// copied whole and decoded, as every region was before).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "../tools/standin/stats_tables.h"
#include "base/bytes.h"
#include "stats/goals.h"
#include "stats/stats_pass.h"

// Bytes held through operator new, and the most held since the last reset.
namespace {
std::atomic<int64_t> g_held{0};
std::atomic<int64_t> g_peak{0};

void note_alloc(std::size_t n) {
  const int64_t now = g_held.fetch_add(static_cast<int64_t>(n)) + static_cast<int64_t>(n);
  int64_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}
}  // namespace

void* operator new(std::size_t n) {
  void* p = std::malloc(n + 16);
  if (!p) throw std::bad_alloc();
  std::memcpy(p, &n, sizeof n);
  note_alloc(n);
  return static_cast<char*>(p) + 16;
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
  if (!p) return;
  char* block = static_cast<char*>(p) - 16;
  std::size_t n;
  std::memcpy(&n, block, sizeof n);
  g_held.fetch_sub(static_cast<int64_t>(n));
  std::free(block);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using ach::MemoryRegion;
using ach::RegionSource;

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kBase = 0x00007FF600000000;

// Memory regions served in place (the Windows source copies them with ReadProcessMemory; that
// copy is the game's cost, not the decoder's).
struct InPlaceSource : RegionSource {
  struct Entry {
    MemoryRegion region;
    const uint8_t* bytes;
  };
  std::vector<Entry> entries;
  uint64_t reads = 0;
  std::vector<MemoryRegion> regions() override {
    std::vector<MemoryRegion> out;
    for (const auto& e : entries) out.push_back(e.region);
    return out;
  }
  std::optional<std::span<const uint8_t>> read(const MemoryRegion& r) override {
    ++reads;
    for (const auto& e : entries)
      if (e.region == r) return std::span<const uint8_t>(e.bytes, r.size);
    return std::nullopt;
  }
  void add(uint64_t base, const std::vector<uint8_t>& bytes) {
    entries.push_back({MemoryRegion{base, bytes.size(), true, true, true}, bytes.data()});
  }
};

// Heap-like filler: pseudo-random words with runs of zeros and small numbers.
std::vector<uint8_t> filler(uint64_t size, uint32_t seed) {
  std::vector<uint8_t> b(size);
  uint64_t x = 0x9E3779B97F4A7C15ull ^ seed;
  for (uint64_t off = 0; off + 8 <= size; off += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    uint64_t v = x;
    if ((x >> 60) < 6) v &= 0xFF;
    if ((x >> 60) < 3) v = 0;
    std::memcpy(b.data() + off, &v, 8);
  }
  return b;
}

ach::standin::StatsTables game_tables() {
  ach::standin::StatsTables t;
  for (size_t i = 0; i < ach::kGoalCount; ++i) t.values.push_back({ach::wanted_stat_keys()[i], float(i) * 2.75f});
  for (uint32_t k = 0; k < 400; ++k) {
    t.values.push_back({0x51000000u + k * 7919u, float(k % 100)});
    t.other_keys.push_back(0x52000000u + k * 104729u);
  }
  t.values.push_back({0, 61.5f});
  t.total = 3600000ll * 52;
  t.jason = 3600000ll * 20;
  t.lucia = 3600000ll * 25;
  t.together = 3600000ll * 7;
  return t;
}

// 128 MiB with the tables in its last 256 KiB.
const std::vector<uint8_t>& region_with_tables() {
  static const std::vector<uint8_t> b = [] {
    std::vector<uint8_t> r = filler(128 * kMiB, 1);
    ach::standin::lay_out_stats_tables(r, kBase, r.size() - 256 * 1024, game_tables());
    return r;
  }();
  return b;
}

// The reference: one aligned 32-bit word, tested 64 words at a time so that the loop vectorises.
__attribute__((noinline)) int64_t first_marker(const uint8_t* p, uint64_t size, uint32_t marker) {
  const uint64_t words = size / 4;
  for (uint64_t i = 0; i + 64 <= words; i += 64) {
    uint32_t hit = 0;
    for (uint32_t j = 0; j < 64; ++j) {
      uint32_t w;
      std::memcpy(&w, p + 4 * (i + j), 4);
      hit |= w == marker;
    }
    if (hit) {
      for (uint32_t j = 0; j < 64; ++j) {
        uint32_t w;
        std::memcpy(&w, p + 4 * (i + j), 4);
        if (w == marker) return static_cast<int64_t>(i + j);
      }
    }
  }
  return -1;
}

void BM_MarkerScan(benchmark::State& state) {
  const auto& b = region_with_tables();
  for (auto _ : state) benchmark::DoNotOptimize(first_marker(b.data(), b.size(), ach::kStatsFirstMarker));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.size()));
}
BENCHMARK(BM_MarkerScan)->Unit(benchmark::kMillisecond);

// 128 MiB of filler without the first marker and without the byte 0xA5.
const std::vector<uint8_t>& region_without_marker() {
  static const std::vector<uint8_t> b = [] {
    std::vector<uint8_t> r = filler(128 * kMiB, 2);
    for (uint8_t& x : r)
      if (x == 0xA5) x = 0xA4;
    for (uint64_t off = 0; off + 4 <= r.size(); off += 4)
      if (ach::load32(r.data() + off) == ach::kStatsFirstMarker) r[off] = 0;
    return r;
  }();
  return b;
}

void BM_NoMarker_Search(benchmark::State& state) {
  const auto& b = region_without_marker();
  for (auto _ : state) {
    auto at = ach::find_aligned_word(b, kBase, ach::kStatsFirstMarker);
    if (at) state.SkipWithError("marker found");
    benchmark::DoNotOptimize(at);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.size()));
}
BENCHMARK(BM_NoMarker_Search)->Unit(benchmark::kMillisecond);

void BM_NoMarker_Memchr(benchmark::State& state) {
  const auto& b = region_without_marker();
  for (auto _ : state) {
    const void* at = std::memchr(b.data(), 0xA5, b.size());
    if (at) state.SkipWithError("byte found");
    benchmark::DoNotOptimize(at);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.size()));
}
BENCHMARK(BM_NoMarker_Memchr)->Unit(benchmark::kMillisecond);

void BM_NoMarker_Decode(benchmark::State& state) {
  const auto& b = region_without_marker();
  for (auto _ : state) {
    auto snap = ach::decode_stats_region(b, kBase, ach::wanted_stat_keys());
    if (snap) state.SkipWithError("tables found");
    benchmark::DoNotOptimize(snap);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.size()));
}
BENCHMARK(BM_NoMarker_Decode)->Unit(benchmark::kMillisecond);

template <bool kSearch>
void copy_pieces(benchmark::State& state) {
  const auto& b = region_without_marker();
  std::vector<uint8_t> piece(kMiB);
  for (auto _ : state) {
    bool found = false;
    for (uint64_t off = 0; off < b.size(); off += kMiB) {
      std::memcpy(piece.data(), b.data() + off, kMiB);
      if (kSearch) found = found || ach::find_aligned_word(piece, kBase + off, ach::kStatsFirstMarker).has_value();
      benchmark::ClobberMemory();
    }
    if (found) state.SkipWithError("marker found");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.size()));
}
void BM_NoMarker_CopyPieces(benchmark::State& state) { copy_pieces<false>(state); }
void BM_NoMarker_CopyAndSearchPieces(benchmark::State& state) { copy_pieces<true>(state); }
BENCHMARK(BM_NoMarker_CopyPieces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoMarker_CopyAndSearchPieces)->Unit(benchmark::kMillisecond);

// The region copied whole into a buffer of its size, then decoded: what a region without the
// marker cost before its pieces were searched as they arrived.
void BM_NoMarker_CopyWholeAndDecode(benchmark::State& state) {
  const auto& b = region_without_marker();
  std::vector<uint8_t> whole(b.size());
  for (auto _ : state) {
    for (uint64_t off = 0; off < b.size(); off += kMiB) std::memcpy(whole.data() + off, b.data() + off, kMiB);
    auto snap = ach::decode_stats_region(whole, kBase, ach::wanted_stat_keys());
    if (snap) state.SkipWithError("tables found");
    benchmark::DoNotOptimize(snap);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.size()));
}
BENCHMARK(BM_NoMarker_CopyWholeAndDecode)->Unit(benchmark::kMillisecond);

void BM_StatsPass_TablesNearEnd(benchmark::State& state) {
  const auto& b = region_with_tables();
  InPlaceSource source;
  source.add(kBase, b);
  size_t lines = 0;
  for (auto _ : state) {
    ach::StatsPassMemory memory;
    auto snap = ach::run_stats_pass(source, ach::wanted_stat_keys(), memory);
    if (!snap) state.SkipWithError("tables not found");
    lines = snap ? snap->line_count() : 0;
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.size()));
}
BENCHMARK(BM_StatsPass_TablesNearEnd)->Unit(benchmark::kMillisecond);

// A process of eight 16 MiB regions, the tables in the last.
struct Process {
  std::vector<std::vector<uint8_t>> regions;
  InPlaceSource source;
  Process() {
    for (uint32_t i = 0; i < 8; ++i) {
      regions.push_back(filler(16 * kMiB, 10 + i));
      // A stray marker makes two of the others decode in full before they are passed over.
      if (i == 4 || i == 6) std::memcpy(regions.back().data() + 4 * 12345, &ach::kStatsFirstMarker, 4);
    }
    const uint64_t last = kBase + 7 * 32 * kMiB;
    ach::standin::lay_out_stats_tables(regions.back(), last, 8 * kMiB, game_tables());
    for (uint32_t i = 0; i < 8; ++i) source.add(kBase + i * 32 * kMiB, regions[i]);
  }
};

void BM_StatsPass_Cold(benchmark::State& state) {
  static Process process;
  for (auto _ : state) {
    ach::StatsPassMemory memory;
    process.source.reads = 0;
    if (!ach::run_stats_pass(process.source, ach::wanted_stat_keys(), memory)) state.SkipWithError("not found");
  }
  state.counters["regions_read"] = static_cast<double>(process.source.reads);
}
BENCHMARK(BM_StatsPass_Cold)->Unit(benchmark::kMillisecond);

void BM_StatsPass_Remembered(benchmark::State& state) {
  static Process process;
  ach::StatsPassMemory memory;
  ach::run_stats_pass(process.source, ach::wanted_stat_keys(), memory);
  for (auto _ : state) {
    process.source.reads = 0;
    if (!ach::run_stats_pass(process.source, ach::wanted_stat_keys(), memory)) state.SkipWithError("not found");
  }
  state.counters["regions_read"] = static_cast<double>(process.source.reads);
}
BENCHMARK(BM_StatsPass_Remembered)->Unit(benchmark::kMillisecond);

// Every 16-byte word addresses itself with a size that fits 1024 words, a first marker in each
// window and the marker's index beside it: a block at every slot and a chain from every block.
void BM_StatsPass_SelfAddressed(benchmark::State& state) {
  static const std::vector<uint8_t> b = [] {
    std::vector<uint8_t> r(128 * kMiB);
    for (uint64_t off = 0; off + 16 <= r.size(); off += 16) {
      const uint32_t w[4] = {static_cast<uint32_t>(kBase + off), 8 + 4 * 1024, ach::kStatsFirstMarker, 2};
      std::memcpy(r.data() + off, w, 16);
    }
    return r;
  }();
  InPlaceSource source;
  source.add(kBase, b);
  int64_t peak = 0;
  for (auto _ : state) {
    g_peak.store(g_held.load());
    const int64_t before = g_held.load();
    ach::StatsPassMemory memory;
    benchmark::DoNotOptimize(ach::run_stats_pass(source, ach::wanted_stat_keys(), memory));
    peak = std::max(peak, g_peak.load() - before);
  }
  state.counters["peak_own_MiB"] = static_cast<double>(peak) / static_cast<double>(kMiB);
}
BENCHMARK(BM_StatsPass_SelfAddressed)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
