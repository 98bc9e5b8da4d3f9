#include "ui/toast_input.h"

#include "base/fmt.h"
#include "lang/lang.h"

namespace ach {

bool toast_entry_secret(const Pack& pack, const ProgressMap& progress, uint32_t id) {
  if (!pack.hidden.count(id)) return false;
  auto it = progress.find(id);
  return it == progress.end() || !it->second.unlocked();
}

std::string toast_entry_name(uint8_t language, const Pack& pack, const ProgressMap& progress, uint32_t id,
                             bool show_hidden) {
  const TextSet& tx = texts(language);
  if (!show_hidden && toast_entry_secret(pack, progress, id)) return std::string(tx.hidden_name);
  auto it = pack.names.find(id);
  if (it != pack.names.end() && !it->second.name.empty()) return it->second.name;
  return fill_placeholders(tx.unnamed, format("{}", id));
}

}  // namespace ach
