#pragma once
// The game's completion checklist: the 35-line goal table, the names of its lines and groups in
// the twelve languages, and the lines as the player's progress and the game's statistics fill them.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "progress/progress_store.h"
#include "stats/stats_types.h"

namespace ach {

struct GoalRow {
  enum Kind : uint8_t { Stat = 0, Story = 1, StatOrAchievement = 2 };
  uint8_t kind = Stat;
  uint32_t achievement = 0;  // StatOrAchievement only
  std::string_view en;
  std::string_view ru;
  uint32_t need = 0;
  bool money = false;
  uint8_t group = 0;
  uint8_t weight = 0;
  uint32_t stat_key = 0;
};

inline constexpr size_t kGoalCount = 35;
inline constexpr size_t kGoalGroupCount = 3;

// The table in the game's checklist order.
const std::array<GoalRow, kGoalCount>& goal_table();
// Its stat keys in table order: the keys a stats pass looks for.
const std::array<uint32_t, kGoalCount>& wanted_stat_keys();

// The name of table row `row` (English for a row or language out of range).
std::string_view goal_name(size_t row, uint8_t language);
// "Story & Tasks", "Exploration & Activities", "Discovery" in the language.
std::string_view goal_group_name(uint8_t group, uint8_t language);

// One line per table row, in order: story lines count unlocked chapters, other lines take the
// game's percentage for their stat key, else the stand-in achievement's progress, else "?".
std::vector<Goal> build_goals(std::span<const GoalRow> table, const ProgressMap& progress,
                              const std::unordered_map<uint32_t, float>& values, uint8_t language);

}  // namespace ach
