#pragma once
#include <string>
#include <string_view>

#include "ach_version.h"
#include "base/fmt.h"

namespace ach {

// The version set by project(... VERSION) in CMakeLists.txt.
inline constexpr std::string_view kOverlayVersion = ACH_VERSION;

// The first line of every start-up, e.g. "achievements overlay 0.1.0 loaded into game.exe".
inline std::string startup_banner(std::string_view process_name) {
  return format("achievements overlay {} loaded into {}", kOverlayVersion, process_name);
}

// Runs once on process attach, on the loader's thread, and returns at once: data folder, log,
// banner, migration, the unlock channel, then the hook, input hold and runtime threads (the
// first two only with install_hooks). Nothing escapes it.
void start(bool install_hooks) noexcept;

}  // namespace ach
