#pragma once
// The completion tab ("100%"): the game's own completion share, the save it came from, play time
// per character and the checklist lines, drawn into the area each page layout gives it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stats/stats_types.h"

namespace ach {

// The tab's content, filled by the runtime from the save reader and the latest statistics.
struct HundredView {
  PlayTime time;
  std::optional<float> percent;  // 0..100; absent when neither a save nor the game gave one
  bool live = false;             // the share came from the running game's statistics
  std::string save;              // the save's title
  std::string when;              // the save's date, formatted for the language
  std::vector<Goal> goals;       // checklist lines in table order
  bool operator==(const HundredView&) const = default;
};

}  // namespace ach
