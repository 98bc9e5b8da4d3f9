#pragma once
// What the list shows, whatever it looks like: which achievements, in which order per tab, how
// hidden names are masked, the status text of an entry, the unlock date and the paging of the
// own page. Shared by the state machine (item counts) and every page layout.
#include <cstdint>
#include <string>
#include <vector>

#include "list/list_types.h"
#include "pack/pack.h"
#include "progress/progress_store.h"

namespace ach {

// The pack's ids in pack order, then every id of the progress map that the pack does not list,
// ascending, each once.
std::vector<uint32_t> list_ids(const Pack& pack, const ProgressMap& progress);

// The ids of one tab in display order. All: `ids` as given; Unlocked: non-zero unlock time, most
// recent first, equal times in `ids` order; Locked: unlock time 0, in `ids` order. Hundred and
// Settings list nothing.
std::vector<uint32_t> tab_ids(const std::vector<uint32_t>& ids, const ProgressMap& progress, Tab tab);

struct EntryText {
  std::string name;
  std::string description;
  bool masked = false;
};

// Masked (hidden_name, hidden_description) when the id is hidden, not unlocked and show_hidden is
// off; else the pack's name (unnamed with the id when it has none or an empty one) and description.
EntryText entry_text(uint8_t language, const Pack& pack, const ProgressMap& progress, uint32_t id, bool show_hidden);

// The UTC calendar date of Unix seconds in the language's date form (2026-12-21, 21.12.2026,
// 21/12/2026).
std::string format_unlock_date(uint8_t language, uint64_t unix_seconds);

// The status text shown beside an entry: the unlock date; empty for an unknown unlock time; the
// counted goal or "<percent>%" for a locked entry with progress; tab_locked otherwise (and always
// for a masked entry).
std::string entry_status(uint8_t language, const ProgressMap& progress, uint32_t id, bool masked);

// Pages for n ids at `per_page` items a page with `strip_slots` taken on the first page: at least 1.
uint32_t page_count(size_t n, uint32_t per_page, uint32_t strip_slots);

// Header counts over the listed ids.
struct ListCounts {
  uint32_t total = 0;
  uint32_t unlocked = 0;
  uint32_t locked() const { return total - unlocked; }
  float share() const { return total == 0 ? 0.0f : static_cast<float>(unlocked) / static_cast<float>(total); }
};
ListCounts list_counts(const std::vector<uint32_t>& ids, const ProgressMap& progress);

// The unlock time of an id, 0 when it has no entry or is locked.
uint64_t unlock_time(const ProgressMap& progress, uint32_t id);

}  // namespace ach
