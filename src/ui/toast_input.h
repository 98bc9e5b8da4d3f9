#pragma once
// What a toast shows for an achievement: its name as the list would show it, masked while it is
// hidden and secret.
#include <cstdint>
#include <string>

#include "pack/pack.h"
#include "progress/progress_store.h"

namespace ach {

// The pack's name for the id ("Achievement <id>" when it has none); the hidden name when the id is
// hidden, not unlocked and `show_hidden` is off.
std::string toast_entry_name(uint8_t language, const Pack& pack, const ProgressMap& progress, uint32_t id,
                             bool show_hidden);

// Whether the entry is hidden and still secret (not unlocked).
bool toast_entry_secret(const Pack& pack, const ProgressMap& progress, uint32_t id);

}  // namespace ach
