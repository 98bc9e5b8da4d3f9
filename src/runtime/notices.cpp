#include "runtime/notices.h"

namespace ach {

std::optional<std::string> FullScreenWatch::update(std::optional<bool> exclusive) {
  if (!exclusive) return std::nullopt;
  const bool began = *exclusive && exclusive_ != true;
  exclusive_ = *exclusive;
  if (began) return std::string(kExclusiveFullScreenLine);
  return std::nullopt;
}

std::optional<std::string> code_change_refusal_line(const CodePolicy& policy) {
  // Prohibited dynamic code refuses every write to a code page: the inline jump at a function's
  // start. Strict control-flow guard is named with the hook, whose detours the game's guarded
  // calls would have to accept as targets.
  const bool code = policy.dynamic_code_prohibited;
  const bool guard = policy.strict_control_flow_guard;
  if (!code && !guard) return std::nullopt;
  std::string line = "the process refuses code changes (";
  if (code) line += "dynamic code prohibited";
  if (code && guard) line += ", ";
  if (guard) line += "strict control-flow guard";
  line += "): ";
  if (code && guard) {
    line += "the inline jump and the hook are left out";
  } else if (code) {
    line += "the inline jump is left out";
  } else {
    line += "the hook is left out";
  }
  return line;
}

}  // namespace ach
