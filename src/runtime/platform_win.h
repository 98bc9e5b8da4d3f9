#pragma once
// The runtime's platform on Windows: system clocks and sleep, the overlay windows, the game
// window, keyboard state, the sound player and detached threads.
#include <memory>

#include "runtime/platform.h"

namespace ach {

std::unique_ptr<RuntimePlatform> make_windows_runtime_platform();

// The hold flag of the game input detours: one process-wide byte, written by the runtime thread
// once per pass and read without a lock by the detours on any thread; non-zero means hold.
unsigned char runtime_input_hold();

}  // namespace ach
