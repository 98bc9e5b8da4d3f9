/*
 * Looks up an achievement's secrecy and its display name, which comes from the list's own text
 * function.
 */
#include "ui/toast_input.h"

#include "list/list_content.h"

namespace ach {

bool toast_entry_secret(const Pack& pack, const ProgressMap& progress, uint32_t id) {
  if (!pack.hidden.count(id)) return false;
  // No progress record counts as not unlocked.
  auto it = progress.find(id);
  return it == progress.end() || !it->second.unlocked();
}

std::string toast_entry_name(uint8_t language, const Pack& pack, const ProgressMap& progress, uint32_t id,
                             bool show_hidden) {
  return entry_text(language, pack, progress, id, show_hidden).name;
}

}  // namespace ach
