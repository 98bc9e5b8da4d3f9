#pragma once
// The runtime's platform on Windows: system clocks and sleep, the overlay windows, the game
// window, keyboard state, the sound player and detached threads.
#include <memory>

#include "runtime/platform.h"

namespace ach {

std::unique_ptr<RuntimePlatform> make_windows_runtime_platform();

}  // namespace ach
