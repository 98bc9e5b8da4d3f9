#pragma once
// The game input hold in this process (Windows build only).
#include <cstdint>
#include <memory>

#include "base/log.h"
#include "block/input_hold.h"

namespace ach {

// The input hold thread's body: the inline redirections, then the 30 module passes. Returns when
// done (about three and a half minutes after it started).
void run_input_hold_thread(LogFn log) noexcept;

// The hold's platform over this process.
std::unique_ptr<HoldPlatform> make_process_hold_platform();

// The inline jump over code of this process (see write_inline_jump).
bool write_inline_jump_here(uint64_t target, uint64_t detour) noexcept;

// The SDL3 step, run by the runtime thread with every game window search.
void hold_sdl3_now(const LogFn& log) noexcept;

}  // namespace ach
