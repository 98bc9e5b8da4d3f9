#pragma once
// The list's tabs and hint styles: what the state machine keeps and the screens draw from.
#include <cstdint>

namespace ach {

// Tab bar order; the byte values are what the state and the screens index by.
enum class Tab : uint8_t { All = 0, Unlocked = 1, Locked = 2, Hundred = 3, Settings = 4 };
inline constexpr uint8_t kTabCount = 5;
// "No previous tab": before the first tab switch.
inline constexpr uint8_t kNoTab = 255;

// Which button names the screens show: the last device used.
enum class Hint : uint8_t { Keys = 0, Xbox = 1, PlayStation = 2 };

inline constexpr bool is_list_tab(Tab t) { return t == Tab::All || t == Tab::Unlocked || t == Tab::Locked; }

}  // namespace ach
