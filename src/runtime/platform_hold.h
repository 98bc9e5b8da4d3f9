#pragma once
// The hold flag of the game input detours: one process-wide byte, written by the runtime thread
// once per pass and read without a lock by the detours on any thread (a pass of delay is
// harmless); non-zero means the game's keyboard and pad reads see nothing pressed.
// Header-only so that the detours can read it without linking the runtime.
#include <atomic>
#include <cstdint>

namespace ach {

inline std::atomic<uint8_t> g_input_hold_flag{0};

inline void publish_input_hold_flag(bool hold) {
  g_input_hold_flag.store(hold ? 1 : 0, std::memory_order_relaxed);
}
inline bool input_hold_flag() { return g_input_hold_flag.load(std::memory_order_relaxed) != 0; }

}  // namespace ach
