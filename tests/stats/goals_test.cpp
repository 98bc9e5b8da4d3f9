// The checklist lines: which source fills each line, the rounding and limits, and the names.
#include "stats/goals.h"

#include <gtest/gtest.h>

#include <set>

#include "base/utf.h"
#include "lang/lang.h"

namespace ach {
namespace {

// Finds a row by its English name, so cases survive a reordering of the table. An unknown name
// fails the test but still returns row 0, so further mismatches after that failure concern the
// wrong line.
size_t row_of(std::string_view english) {
  for (size_t r = 0; r < kGoalCount; ++r)
    if (goal_table()[r].en == english) return r;
  ADD_FAILURE() << english;
  return 0;
}

// Builds the whole list in language 0 and picks one line; this relies on build_goals keeping the
// order of goal_table.
Goal line(const ProgressMap& progress, const std::unordered_map<uint32_t, float>& values, std::string_view english) {
  return build_goals(goal_table(), progress, values, 0)[row_of(english)];
}

TEST(BuildGoals, EachLineTakesStoryStatOrAchievementInThatOrder) {
  struct Case {
    const char* what;
    const char* row;
    ProgressMap progress;
    std::unordered_map<uint32_t, float> values;
    // Empty when a line with no achievement behind it has no stat value; an achievement line
    // without a progress entry gives 0 instead.
    std::optional<uint32_t> have;
    // True when only a lower bound is known: the achievement is unlocked, but its target is
    // smaller than the line's need.
    bool at_least;
    // Achievement shown for the line, 0 if it has none. Story chapters reports 6 although it
    // counts 2 to 6.
    uint32_t id;
  };
  const uint32_t stunts = goal_table()[row_of("Stunts")].stat_key;
  const uint32_t optional_tasks = goal_table()[row_of("Optional tasks")].stat_key;
  const uint32_t marked = goal_table()[row_of("Marked bills fenced")].stat_key;
  // Progress entries hold a percentage and an unlock time, where 0 means locked. Stat values are
  // percentages of the need: 101 fits both rounding cases, as 50% is 50.5, giving 51, and 100.5%
  // is 101.505, giving 102, so a stat may pass the need. Without a stat, the percentage applies to
  // the achievement's target: 40% of 250000 is 100000.
  const Case cases[] = {
      {"chapters unlocked among 2..6", "Story chapters", {{2, {100, 5}}, {4, {100, 1}}, {6, {100, 9}}, {7, {100, 9}}}, {}, 3, false, 6},
      {"no chapter", "Story chapters", {{3, {90, 0}}}, {}, 0, false, 6},
      {"story ignores a stat", "Story chapters", {}, {{goal_table()[0].stat_key, 100.0f}}, 0, false, 6},
      {"stat rounds half up", "Optional tasks", {}, {{optional_tasks, 50.0f}}, 51, false, 0},
      {"stat at 0", "Optional tasks", {}, {{optional_tasks, 0.0f}}, 0, false, 0},
      {"stat at 100.5", "Optional tasks", {}, {{optional_tasks, 100.5f}}, 102, false, 0},
      {"stat without value", "Optional tasks", {{1, {100, 5}}}, {}, std::nullopt, false, 0},
      {"stat wins over achievement", "Stunts", {{14, {100, 5}}}, {{stunts, 10.0f}}, 30, false, 14},
      {"unlocked target below need", "Stunts", {{14, {100, 5}}}, {}, 250, true, 14},
      {"progress without unlock", "Marked bills fenced", {{51, {40, 0}}}, {}, 100000, false, 51},
      {"no progress entry", "Marked bills fenced", {}, {}, 0, false, 51},
      {"stat of a money line", "Marked bills fenced", {}, {{marked, 37.0f}}, 92500, false, 51},
      {"target above need is capped", "Meditation spots", {{27, {100, 3}}}, {}, 15, false, 27},
      {"target equal to need", "Shooting range golds", {{16, {100, 3}}}, {}, 42, false, 16},
      {"target below need, locked", "Vehicles scanned", {{34, {50, 0}}}, {}, 50, false, 34},
      {"target below need, unlocked", "Vehicles scanned", {{34, {100, 8}}}, {}, 100, true, 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Goal g = line(c.progress, c.values, c.row);
    // Compares optionals, so an unknown count and a count of 0 stay distinct.
    EXPECT_EQ(g.have, c.have);
    EXPECT_EQ(g.at_least, c.at_least);
    EXPECT_EQ(g.id, c.id);
  }
}

TEST(BuildGoals, RowsCarryNeedMoneyGroupAndWeightsThatMakeTheHundred) {
  auto goals = build_goals(goal_table(), {}, {}, 0);
  // Stops the test on a wrong size, since the loop below indexes goals by table row.
  ASSERT_EQ(goals.size(), kGoalCount);
  uint32_t weight[3] = {0, 0, 0};
  for (size_t r = 0; r < kGoalCount; ++r) {
    EXPECT_EQ(goals[r].need, goal_table()[r].need);
    EXPECT_EQ(goals[r].money, goal_table()[r].money);
    EXPECT_EQ(goals[r].group, goal_table()[r].group);
    // The group is used as an index here, so it must stay below 3. The three sums, 77 + 20 + 3,
    // make 100.
    weight[goals[r].group] += goals[r].weight;
  }
  EXPECT_EQ(weight[0], 77u);
  EXPECT_EQ(weight[1], 20u);
  EXPECT_EQ(weight[2], 3u);
  EXPECT_TRUE(goals[7].money && goals[8].money && goals[9].money && goals[11].money);
  // The set drops duplicates, so a full count proves that the keys are distinct. Both calls must
  // return the same sequence for the iterator pair to be valid.
  std::set<uint32_t> keys(wanted_stat_keys().begin(), wanted_stat_keys().end());
  EXPECT_EQ(keys.size(), kGoalCount);
  EXPECT_FALSE(keys.count(0));
}

TEST(GoalNames, EveryLineAndGroupIsNamedInEveryLanguage) {
  for (uint8_t lang = 0; lang < kLanguageCount; ++lang) {
    SCOPED_TRACE(language_code(lang));
    auto goals = build_goals(goal_table(), {}, {}, lang);
    std::set<std::string> names;
    for (size_t r = 0; r < kGoalCount; ++r) {
      EXPECT_EQ(goals[r].name, goal_name(r, lang));
      EXPECT_FALSE(goals[r].name.empty()) << r;
      EXPECT_TRUE(utf8_valid(goals[r].name)) << r;
      names.insert(goals[r].name);
    }
    // Two lines of one language never read alike (Chinese "Stunts" is the one word shared across
    // both scripts, never within one).
    EXPECT_EQ(names.size(), kGoalCount);
    // Stores views, so the group names must outlive the call that returns them.
    std::set<std::string_view> groups;
    for (uint8_t g = 0; g < kGoalGroupCount; ++g) {
      EXPECT_FALSE(goal_group_name(g, lang).empty());
      groups.insert(goal_group_name(g, lang));
    }
    EXPECT_EQ(groups.size(), kGoalGroupCount);
  }
  // Language 99 does not exist and falls back to English, as does 200 for the group names below.
  struct Case {
    uint8_t lang;
    size_t row;
    std::string_view name;
  } cases[] = {{0, 0, "Story chapters"}, {1, 0, "Главы сюжета"},       {1, 34, "Животные изучены"},
               {3, 29, "Stunts"},        {4, 3, "Braquages de banques"}, {10, 30, "挑战"},
               {11, 30, "挑戰"},          {99, 5, "Smash 'n' grabs"}};
  // The cast prints the language as a number; a uint8_t would be streamed as a character.
  for (const Case& c : cases) EXPECT_EQ(goal_name(c.row, c.lang), c.name) << int(c.lang);
  EXPECT_EQ(goal_group_name(0, 0), "Story & Tasks");
  EXPECT_EQ(goal_group_name(1, 1), "Исследование и занятия");
  EXPECT_EQ(goal_group_name(2, 0), "Discovery");
  EXPECT_EQ(goal_group_name(2, 200), "Discovery");
}

}  // namespace
}  // namespace ach
