#pragma once
// The built-in pack compiled into the library: its files, 54 icons, the older Ukrainian texts
// used as a fall-back for user packs, and the counting goals of some achievements.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ach {

inline constexpr std::uint32_t kBuiltinAchievementCount = 54;

// The bytes of a built-in file by its exact, case-sensitive name ("list.tsv", "names.pt-BR.tsv",
// "pack.ini"), or nothing.
std::optional<std::string_view> builtin_file(std::string_view name);

// The PNG bytes of the built-in icon for ids 1 to 54, or nothing.
std::optional<std::span<const std::uint8_t>> builtin_icon(std::uint32_t id);

struct UkFallbackRow {
  std::string_view ru_name, ru_description, en_name, en_description, uk_name, uk_description;
};
// Row k is id k + 1.
extern const std::array<UkFallbackRow, kBuiltinAchievementCount> UK_FALLBACK_TABLE;

struct AchievementGoal {
  std::uint32_t id;
  std::uint32_t target;
  bool money;
};
// The goal of an achievement that counts towards a number, by id alone; nothing for the others.
std::optional<AchievementGoal> achievement_goal(std::uint32_t id);

// A counted number as goals show it: digit groups of three once it has five digits or more,
// separated by "," in English and by a space in the other languages; "$" before a money amount.
std::string goal_number_text(std::uint64_t value, bool money, std::uint8_t language);

// "125 / 250", "$92,500 / $250,000" (English) or "$92 500 / $250 000"; nothing without a goal.
// percent above 100 counts as 100.
std::optional<std::string> achievement_goal_text(std::uint32_t id, std::uint32_t percent,
                                                 std::uint8_t language);

}  // namespace ach
