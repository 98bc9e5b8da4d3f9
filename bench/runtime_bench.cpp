// One idle pass of the runtime loop (nothing to show, nothing arriving) over a platform that
// answers at once, and one pass with the list open and untouched beside it. An idle pass runs 25
// times a second for the whole game and an open list that nobody touches draws nothing, so neither
// may allocate: operator new is counted (alloc_count.cpp), and any allocation in the measured
// passes fails the run.
#include <benchmark/benchmark.h>

#include <bitset>
#include <filesystem>

#include "alloc_count.h"
#include "runtime/runtime.h"

namespace ach {
namespace {

// Answers every question at once and records nothing; its clock moves only by the loop's sleeps.
struct IdlePlatform final : RuntimePlatform {
  Instant clock = Instant{} + std::chrono::hours(1);
  long long logs = 0;

  Instant now() override { return clock; }
  uint64_t unix_seconds() override { return 1'760'000'000; }
  void sleep_for(Duration d) override { clock += d; }
  void log(std::string_view) override { ++logs; }
  void mark_input_bypass() override {}
  std::string create_overlay_windows(WindowId) override { return {}; }
  std::optional<bool> exclusive_full_screen() override { return false; }
  std::optional<std::filesystem::path> library_folder() override { return std::nullopt; }
  std::vector<std::string> preferred_ui_languages() override { return {"en-US"}; }
  void start_pad_threads() override {}
  bool start_thread(std::function<void()>) override { return false; }
  void pump_messages() override {}
  WindowId find_game_window() override { return 0x1234; }
  void hold_late_pad_library() override {}
  ClientArea read_client_area(WindowId) override { return {0, 0, 1920, 1080, true}; }
  bool is_foreground(WindowId) override { return true; }
  std::bitset<256> keys;
  bool key_down(uint8_t vk) override { return keys.test(vk); }
  PadsNow poll_pads(Instant) override { return {}; }
  void publish_input_hold(bool) override {}
  void find_other_overlays(std::vector<WindowId>&) override {}
  void hide_other_overlay(WindowId) override {}
  void restore_other_overlay(WindowId) override {}
  void push_picture(OverlayKind, PictureView, int32_t, int32_t, uint8_t, Stacking) override {}
  void hide_overlay(OverlayKind) override {}
  void play_sound(const NotificationSound&) override {}
};

// Passes of a started runtime, after `settle` brought it into the state to measure.
template <typename Settle>
void run_passes(benchmark::State& bench, const char* name, Settle&& settle) {
  namespace fs = std::filesystem;
  fs::path folder = fs::temp_directory_path() / (std::string("ach_runtime_bench_") + name);
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);

  IdlePlatform platform;
  auto [sender, receiver] = ReportChannel::make();
  long long at_start = bench::allocations();
  RuntimeState state = runtime_start(platform, std::move(receiver), folder);
  if (bench::allocations() == at_start) {
    bench.SkipWithError("the allocation counter sees nothing");  // the start surely allocates
    return;
  }
  for (int i = 0; i < 200; ++i) runtime_pass(state, platform);  // settle: first window search etc.
  settle(state, platform);

  long long passes = 0;
  long long before = bench::allocations();
  for (auto _ : bench) {
    benchmark::DoNotOptimize(runtime_pass(state, platform));
    ++passes;
  }
  long long allocations = bench::allocations() - before;
  bench.counters["allocations_per_pass"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(passes ? passes : 1));
  if (allocations != 0) bench.SkipWithError("a pass allocated");
  fs::remove_all(folder, ec);
}

void BM_IdlePass(benchmark::State& bench) {
  run_passes(bench, "idle", [](RuntimeState&, IdlePlatform&) {});
}
BENCHMARK(BM_IdlePass);

// The list open on the All tab, its opening animation over, nothing changing: no drawing at all.
void BM_ListOpenUntouchedPass(benchmark::State& bench) {
  run_passes(bench, "list", [&](RuntimeState& state, IdlePlatform& platform) {
    platform.keys.set(vk::F11);
    runtime_pass(state, platform);
    platform.keys.reset();
    for (int i = 0; i < 50; ++i) runtime_pass(state, platform);
    if (!state.list.open || !state.list_window.shown) bench.SkipWithError("the list did not open");
  });
}
BENCHMARK(BM_ListOpenUntouchedPass);

}  // namespace
}  // namespace ach

BENCHMARK_MAIN();
