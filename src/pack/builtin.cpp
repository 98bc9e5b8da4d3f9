/*
 * Looks up the embedded pack's files, icons and counting goals, and words a goal's progress as
 * text. File and icon lookups hand out views of the embedded arrays rather than copies.
 * achievement_goal_text finds the goal first, turns the percentage into a count and passes both
 * numbers through goal_number_text, so they share one digit grouping.
 */
#include "pack/builtin.h"

#include "pack/builtin_data.h"

namespace ach {

namespace {

constexpr AchievementGoal kGoals[] = {
    {14, 250, false}, {16, 42, false},  {18, 20, false},  {24, 8, false},      {27, 18, false},
    {29, 3, false},   {30, 100, false}, {31, 50, false},  {34, 100, false},    {39, 5, false},
    {51, 250000, true}, {52, 100000, true}, {54, 10, false},
};

// Groups of three digits from the right once a number has five digits or more.
std::string group_digits(std::uint64_t value, char separator) {
  std::string digits = std::to_string(value);
  if (digits.size() < 5) return digits;
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in wherever a multiple of three digits remains: for 92500 that is before
    // the third digit, giving 92,500.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(separator);
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace

std::optional<std::string_view> builtin_file(std::string_view name) {
  for (const auto& f : builtin_data::kFiles) {
    if (f.name == name) return std::string_view(reinterpret_cast<const char*>(f.data), f.size);
  }
  return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> builtin_icon(std::uint32_t id) {
  // The range check comes before id - 1, which would wrap around for id 0.
  if (id < 1 || id > builtin_data::kIconCount) return std::nullopt;
  const auto& f = builtin_data::kIcons[id - 1];
  return std::span<const std::uint8_t>(f.data, f.size);
}

std::optional<AchievementGoal> achievement_goal(std::uint32_t id) {
  for (const AchievementGoal& g : kGoals) {
    if (g.id == id) return g;
  }
  return std::nullopt;
}

std::optional<std::string> achievement_goal_text(std::uint32_t id, std::uint32_t percent,
                                                 std::uint8_t language) {
  auto goal = achievement_goal(id);
  if (!goal) return std::nullopt;
  std::uint64_t p = percent > 100 ? 100 : percent;
  // Rounds down: 33 percent of 3 gives 0, and the full target shows only at 100 percent.
  std::uint64_t current = std::uint64_t{goal->target} * p / 100;
  return goal_number_text(current, goal->money, language) + " / " + goal_number_text(goal->target, goal->money, language);
}

std::string goal_number_text(std::uint64_t value, bool money, std::uint8_t language) {
  std::string text = group_digits(value, language == 0 ? ',' : ' ');
  if (money) text.insert(0, "$");
  return text;
}

}  // namespace ach
