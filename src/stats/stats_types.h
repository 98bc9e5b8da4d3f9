#pragma once
// What the game's own statistics give: play time per character, completion percentages by stat
// key, and the checklist lines computed from them.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace ach {

// Milliseconds; each counter is empty when it was not found.
struct PlayTime {
  std::optional<uint64_t> total, jason, lucia, together;
  bool operator==(const PlayTime&) const = default;
};

// One stats pass's result. `values` maps a stat key to its completion percentage (0..100.5); key 0
// is the running game's overall completion share. Its size is the snapshot's line count.
struct StatsSnapshot {
  PlayTime play_time;
  std::unordered_map<uint32_t, float> values;
  bool empty() const {
    return values.empty() && !play_time.total && !play_time.jason && !play_time.lucia && !play_time.together;
  }
  uint32_t line_count() const { return static_cast<uint32_t>(values.size()); }
  bool operator==(const StatsSnapshot&) const = default;
};

// One line of the completion checklist.
struct Goal {
  uint32_t id = 0;     // the achievement the line stands for; 0 for a line read from a statistic alone
  uint8_t group = 0;   // 0 story and tasks, 1 exploration and activities, 2 discovery
  std::string name;    // in the current language
  std::optional<uint32_t> have;  // empty while it cannot be read ("?")
  uint32_t need = 0;
  bool at_least = false;  // `have` is a lower bound ("+")
  bool money = false;     // dollar amounts
  uint8_t weight = 0;     // the line's part of the 100 %, in percent
  bool operator==(const Goal&) const = default;
};

}  // namespace ach
