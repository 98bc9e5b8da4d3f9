#pragma once
#include <cstdint>

namespace ach {

// The calling thread's id as the system numbers threads (never 0). The game input detours compare
// it with the one thread whose reads pass the hold.
uint32_t this_thread_system_id() noexcept;

}  // namespace ach
