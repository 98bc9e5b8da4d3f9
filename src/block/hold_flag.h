#pragma once
// The hold flag of the game input detours: one process-wide byte, written by the runtime thread
// once per pass and read without a lock by the detours on any thread (a pass of delay is
// harmless); non-zero means the game's keyboard and pad reads see nothing pressed.
// Header-only, beside the detours that read it; the runtime includes it to publish the flag.
#include <atomic>
#include <cstdint>

namespace ach {

inline std::atomic<uint8_t> g_input_hold_flag{0};

inline void publish_input_hold_flag(bool hold) {
  g_input_hold_flag.store(hold ? 1 : 0, std::memory_order_relaxed);
}
inline bool input_hold_flag() { return g_input_hold_flag.load(std::memory_order_relaxed) != 0; }

// The one thread whose own key and pad reads pass the hold: the runtime thread, by its system
// thread id (0 before it starts). A detour compares the calling thread's id with it, which needs
// no per-thread storage, no lock and no allocation on the game's threads.
inline std::atomic<uint32_t> g_input_bypass_thread{0};

inline void mark_input_bypass_thread(uint32_t system_thread_id) {
  g_input_bypass_thread.store(system_thread_id, std::memory_order_relaxed);
}
inline bool input_bypassed(uint32_t system_thread_id) {
  return system_thread_id != 0 && g_input_bypass_thread.load(std::memory_order_relaxed) == system_thread_id;
}

}  // namespace ach
