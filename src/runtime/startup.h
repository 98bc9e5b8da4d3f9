#pragma once

namespace ach {

// Runs once on process attach, on the loader's thread; returns at once.
void start(bool install_hooks);

}  // namespace ach
