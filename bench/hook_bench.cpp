// The body detours' cost on the game's thread: the gate in front of an indirect call to the
// library, beside the plain call and beside memmem over the same body for the marker.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "hook/body_detour.h"

namespace {

std::string ordinary_body(std::size_t size) {
  // Telemetry-like JSON with plenty of 'p's and no progress marker.
  const std::string piece = R"({"path":"/players/xuid(2814)/presence","op":"put","payload":{"pp":12,"up":true}},)";
  std::string s = "[";
  while (s.size() < size) s += piece;
  s.resize(size - 1);
  s += "]";
  return s;
}

using LibraryFn = long (*)(void*, const uint8_t*, uint32_t);

__attribute__((noinline)) long library_bytes(void* call, const uint8_t* bytes, uint32_t size) {
  benchmark::DoNotOptimize(bytes);
  return static_cast<long>(reinterpret_cast<uintptr_t>(call) ^ size);
}

// What the bytes detour does, with the saved target behind a pointer the compiler cannot see through.
__attribute__((noinline)) long detour_bytes(void* call, const uint8_t* bytes, uint32_t size) noexcept {
  ach::hand_bytes_body(bytes, size);
  LibraryFn target = library_bytes;
  benchmark::DoNotOptimize(target);
  return target(call, bytes, size);
}

__attribute__((noinline)) long detour_string(void* call, const char* text) noexcept {
  ach::hand_string_body(text);
  LibraryFn target = library_bytes;
  benchmark::DoNotOptimize(target);
  return target(call, reinterpret_cast<const uint8_t*>(text), 0);
}

void BM_DirectCall(benchmark::State& state) {
  std::string body = ordinary_body(static_cast<std::size_t>(state.range(0)));
  LibraryFn fn = library_bytes;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fn);
    benchmark::DoNotOptimize(fn(nullptr, reinterpret_cast<const uint8_t*>(body.data()), body.size()));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_BytesDetour(benchmark::State& state) {
  std::string body = ordinary_body(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(detour_bytes(nullptr, reinterpret_cast<const uint8_t*>(body.data()),
                                          static_cast<uint32_t>(body.size())));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_StringDetour(benchmark::State& state) {
  std::string body = ordinary_body(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(detour_string(nullptr, body.c_str()));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Memmem(benchmark::State& state) {
  std::string body = ordinary_body(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(body.data());
    benchmark::DoNotOptimize(memmem(body.data(), body.size(), "progressUpdate", 14));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_DirectCall)->Arg(1024)->Arg(65536);
BENCHMARK(BM_BytesDetour)->Arg(1024)->Arg(65536);
BENCHMARK(BM_StringDetour)->Arg(1024)->Arg(65536);
BENCHMARK(BM_Memmem)->Arg(1024)->Arg(65536);

}  // namespace

BENCHMARK_MAIN();
