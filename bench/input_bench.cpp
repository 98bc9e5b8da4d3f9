// The game input hold's cost on the game's threads and the pads' cost on the runtime thread.
//
// A game reads GetAsyncKeyState many times a frame. Through a rewritten import slot the call
// reaches the keyboard slot detour, which calls the saved function and tests the hold flag; beside
// it, the same function called straight through the slot as before (a stand-in for the system's
// key state here). The extra cost is the difference of the two medians.
//
// poll_pads runs once per runtime pass: with no pads it makes no XInput call on most passes and ORs
// an empty registry under its lock; the pass's clock reading is handed to it. Beside it, a clock
// read (what it no longer does) and an uncontended lock and unlock.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "block/hold_detours.h"
#include "input/pad_devices.h"
#include "block/hold_flag.h"

namespace {

volatile int16_t g_keys[256];
std::atomic<int> g_xinput_calls{0};

__attribute__((noinline)) int16_t key_state(int32_t vk) { return g_keys[vk & 0xFF]; }

// A slot as the game's import table holds it: a pointer the compiler cannot see through.
void call_through_slot(benchmark::State& state, ach::KeyStateFn slot) {
  int32_t vk = 0x41;
  for (auto _ : state) {
    benchmark::DoNotOptimize(slot);
    benchmark::DoNotOptimize(slot(vk));
    vk = (vk + 1) & 0x7F;
  }
}

void BM_KeyStateThroughSlot_Direct(benchmark::State& state) { call_through_slot(state, &key_state); }

void BM_KeyStateThroughSlot_Detour(benchmark::State& state) {
  ach::forget_saved_input_functions();
  ach::offer_slot_keyboard(&key_state);
  ach::publish_input_hold_flag(state.range(0) != 0);
  call_through_slot(state, &ach::keyboard_slot_detour);
  ach::publish_input_hold_flag(false);
}

// The inline detour also tells the runtime thread apart by its thread id.
void BM_KeyStateInline_Detour(benchmark::State& state) {
  ach::forget_saved_input_functions();
  ach::save_real_keyboard(&key_state);
  ach::publish_input_hold_flag(state.range(0) != 0);
  call_through_slot(state, &ach::keyboard_inline_detour);
  ach::publish_input_hold_flag(false);
}

__attribute__((noinline)) bool absent_xinput(uint32_t, ach::PadButtons&) {
  g_xinput_calls.fetch_add(1, std::memory_order_relaxed);
  return false;
}

// Each iteration is one pass of the list's quick pace (16 ms on the pass's own clock, which the
// runtime reads once per pass and hands over), so the scans of absent users fall once every 125
// iterations, as they would in the game.
void BM_PollPads_NoPads(benchmark::State& state) {
  ach::PadClock::time_point pass = ach::PadClock::now();
  ach::XInputUsers users(pass);
  ach::PlayStationPads pads;
  g_xinput_calls = 0;
  for (auto _ : state) {
    pass += std::chrono::milliseconds(16);
    benchmark::DoNotOptimize(ach::poll_pad_devices(users, pads, pass, true, absent_xinput));
  }
  state.counters["xinput_calls"] = benchmark::Counter(static_cast<double>(g_xinput_calls.load()));
}

void BM_Reference_ClockRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ach::PadClock::now());
}

void BM_Reference_LockUnlock(benchmark::State& state) {
  std::mutex m;
  for (auto _ : state) {
    m.lock();
    benchmark::ClobberMemory();
    m.unlock();
  }
}

}  // namespace

BENCHMARK(BM_KeyStateThroughSlot_Direct);
BENCHMARK(BM_KeyStateThroughSlot_Detour)->Arg(0)->Arg(1)->ArgName("held");
BENCHMARK(BM_KeyStateInline_Detour)->Arg(0)->Arg(1)->ArgName("held");
BENCHMARK(BM_PollPads_NoPads);
BENCHMARK(BM_Reference_ClockRead);
BENCHMARK(BM_Reference_LockUnlock);
BENCHMARK_MAIN();
