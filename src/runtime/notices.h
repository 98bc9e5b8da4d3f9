#pragma once
// Lines that tell a player why nothing shows although the overlay runs: the game holds exclusive
// full screen (nothing can be drawn over it), or the process refuses changes to its code (so the
// redirections that need them are left out). The system answers come from the platform; the
// decisions are here, so that they run in native tests with the answers faked.
#include <optional>
#include <string>

namespace ach {

inline constexpr const char* kExclusiveFullScreenLine =
    "the game runs in exclusive full screen: toasts and the list cannot show over it; choose borderless or "
    "windowed";

// Follows the system's answer on each game window search while the game window is known: the line
// once when exclusive full screen begins, again only after it ended and began anew. An answer of
// nothing (the system cannot say) changes nothing.
class FullScreenWatch {
 public:
  std::optional<std::string> update(std::optional<bool> exclusive);
  // The game window went away: a game found again is looked at afresh.
  void forget() { exclusive_.reset(); }

 private:
  std::optional<bool> exclusive_;
};

// What the process's mitigation policies say about code changes.
struct CodePolicy {
  bool dynamic_code_prohibited = false;  // no code page may become writable, no new code
  bool strict_control_flow_guard = false;
};

// The start line for a process that refuses code changes, naming what is left out; nothing when it
// refuses none.
std::optional<std::string> code_change_refusal_line(const CodePolicy& policy);

}  // namespace ach
