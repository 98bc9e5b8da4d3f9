#include "stats/goals.h"

#include <cmath>

#include "lang/lang.h"
#include "pack/builtin.h"

namespace ach {

namespace {

using K = GoalRow::Kind;

constexpr std::array<GoalRow, kGoalCount> kTable{{
    {K::Story, 0, "Story chapters", "Главы сюжета", 5, false, 0, 50, 0xAE6E9C22},
    {K::Stat, 0, "Optional tasks", "Дополнительные задания", 101, false, 0, 6, 0x9CF7E52D},
    {K::Stat, 0, "Gang operations cleared", "Точки банд зачищены", 39, false, 0, 3, 0x336165A1},
    {K::Stat, 0, "Bank jobs", "Ограбления банков", 22, false, 0, 2, 0xFF8E60AB},
    {K::Stat, 0, "Payday loan jobs", "Ограбления микрозаймов", 7, false, 0, 2, 0x394A10CC},
    {K::Stat, 0, "Smash 'n' grabs", "Налёты на витрины", 34, false, 0, 2, 0x03DB1CA3},
    {K::Stat, 0, "Stick ups", "Ограбления магазинов", 50, false, 0, 2, 0x9FD5C77F},
    {K::Stat, 0, "Narcotics fenced", "Наркотики сбыты", 100000, true, 0, 2, 0x986F9D9B},
    {K::Stat, 0, "Jewelry fenced", "Украшения сбыты", 100000, true, 0, 2, 0x830D57D1},
    {K::StatOrAchievement, 51, "Marked bills fenced", "Меченые купюры отмыты", 250000, true, 0, 2, 0xF2100F6E},
    {K::StatOrAchievement, 39, "Vaults hit", "Хранилища вскрыты", 8, false, 0, 2, 0x7AEE1FA5},
    {K::Stat, 0, "Vehicles fenced", "Машины сбыты", 200000, true, 0, 2, 0x45D2D4C4},
    {K::Stat, 0, "Kenton sets", "Наборы Кентона", 5, false, 1, 1, 0x064B814A},
    {K::StatOrAchievement, 29, "Collectible card sets", "Наборы карточек", 15, false, 1, 1, 0x09055145},
    {K::StatOrAchievement, 30, "WAiNK locations", "Места для WAiNK", 100, false, 1, 1, 0x3854E2D1},
    {K::Stat, 0, "Underwater discoveries", "Находки под водой", 33, false, 1, 1, 0x3C1FF692},
    {K::Stat, 0, "Magazines, books and comics", "Журналы, книги и комиксы", 30, false, 1, 1, 0xA224761E},
    {K::StatOrAchievement, 27, "Meditation spots", "Места для медитации", 15, false, 1, 1, 0xE07DDDC2},
    {K::Stat, 0, "Cocaine flamingos", "Кокаиновые фламинго", 100, false, 1, 1, 0x66D7B9DD},
    {K::Stat, 0, "Unique playlists", "Особые плейлисты", 2, false, 1, 1, 0x69ED6ABB},
    {K::Stat, 0, "Styles discovered", "Стили открыты", 70, false, 1, 1, 0x8B41AF94},
    {K::StatOrAchievement, 18, "Unique races won", "Гонки выиграны", 30, false, 1, 1, 0xD70BB3FC},
    {K::Stat, 0, "Race challenge golds", "Золото в гоночных испытаниях", 10, false, 1, 1, 0x785B43AA},
    {K::StatOrAchievement, 16, "Shooting range golds", "Золото в тирах", 42, false, 1, 1, 0x3568F5FE},
    {K::Stat, 0, "Video games played", "Видеоигры", 4, false, 1, 1, 0xE92206E3},
    {K::Stat, 0, "Pool opponents beaten", "Соперники в бильярде", 5, false, 1, 1, 0xDA956BAB},
    {K::Stat, 0, "Mini golf courses", "Мини-гольф", 2, false, 1, 1, 0xEF2D00A2},
    {K::Stat, 0, "Basketball hoops", "Баскетбольные кольца", 90, false, 1, 1, 0x57682BAB},
    {K::Stat, 0, "Drone time trials", "Гонки дронов на время", 42, false, 1, 1, 0xED95C41D},
    {K::StatOrAchievement, 14, "Stunts", "Трюки", 300, false, 1, 1, 0x0A1A8FE7},
    {K::StatOrAchievement, 31, "Challenges", "Испытания", 70, false, 1, 1, 0xA1A4B648},
    {K::Stat, 0, "Bret's target decks", "Мишени Брета", 15, false, 1, 1, 0xA49F352B},
    {K::StatOrAchievement, 34, "Vehicles scanned", "Машины отсканированы", 200, false, 2, 1, 0x7FDAF325},
    {K::Stat, 0, "Standard weapons found", "Обычное оружие найдено", 50, false, 2, 1, 0x7F85CC27},
    {K::Stat, 0, "Animals studied", "Животные изучены", 100, false, 2, 1, 0xE759C3F0},
}};

// Copies the keys out of the table at compile time, so that entry i always belongs to row i and
// the two cannot drift apart when a goal is edited.
constexpr std::array<uint32_t, kGoalCount> wanted_keys_of(const std::array<GoalRow, kGoalCount>& table) {
  std::array<uint32_t, kGoalCount> keys{};
  for (size_t i = 0; i < kGoalCount; ++i) keys[i] = table[i].stat_key;
  return keys;
}

constexpr std::array<uint32_t, kGoalCount> kWantedKeys = wanted_keys_of(kTable);

// Indexed by GoalRow::group; the English set is also the fallback for unknown languages.
constexpr std::string_view kGroupEn[kGoalGroupCount] = {"Story & Tasks", "Exploration & Activities", "Discovery"};
constexpr std::string_view kGroupRu[kGoalGroupCount] = {"Сюжет и задания", "Исследование и занятия", "Открытия"};

// The stand-ins of the story line: chapters 1 to 5.
constexpr uint32_t kStoryAchievements[] = {2, 3, 4, 5, 6};

}  // namespace

// Names in the ten languages besides English and Russian: rows 0 to 2 the groups, row r + 3 the
// goal table's row r; columns uk, de, fr, es, it, pl, pt-BR, tr, zh-CN, zh-TW.
extern const std::string_view kGoalNameCatalogue[kGoalGroupCount + kGoalCount][10];

// Refers to constant storage, so the reference stays valid for the whole run and nothing is
// copied.
const std::array<GoalRow, kGoalCount>& goal_table() { return kTable; }

const std::array<uint32_t, kGoalCount>& wanted_stat_keys() { return kWantedKeys; }

// An unknown group gives an empty view, while an unknown language falls back to English. Group 1
// in language 4 reads catalogue column 2, "Exploration et activités".
std::string_view goal_group_name(uint8_t group, uint8_t language) {
  if (group >= kGoalGroupCount) return {};
  // Russian has its own array and no catalogue column, which is why the catalogue starts at
  // language 2.
  if (language == 1) return kGroupRu[group];
  if (language >= 2 && language < kLanguageCount) return kGoalNameCatalogue[group][language - 2];
  return kGroupEn[group];
}

namespace {

// The index is passed separately because a row does not know its position. English and Russian
// come from the row itself, the other languages from the catalogue by position, so a table other
// than kTable gets matching translations only if its rows are in the same order. Past the
// catalogue's end the English name is used.
std::string_view row_name(const GoalRow& row, size_t index, uint8_t language) {
  if (language == 1) return row.ru;
  if (language >= 2 && language < kLanguageCount && index < kGoalCount)
    return kGoalNameCatalogue[kGoalGroupCount + index][language - 2];
  return row.en;
}

// An achievement with no progress entry counts as locked.
bool unlocked(const ProgressMap& progress, uint32_t id) {
  auto it = progress.find(id);
  return it != progress.end() && it->second.unlocked();
}

}  // namespace

// The range check must come before kTable is indexed; a row past the end gives an empty view.
std::string_view goal_name(size_t row, uint8_t language) {
  if (row >= kGoalCount) return {};
  return row_name(kTable[row], row, language);
}

std::vector<Goal> build_goals(std::span<const GoalRow> table, const ProgressMap& progress,
                              const std::unordered_map<uint32_t, float>& values, uint8_t language) {
  std::vector<Goal> out;
  out.reserve(table.size());
  for (size_t r = 0; r < table.size(); ++r) {
    const GoalRow& row = table[r];
    Goal g;
    g.need = row.need;
    g.money = row.money;
    g.group = row.group;
    g.weight = row.weight;
    g.name = std::string(row_name(row, r, language));
    auto stat = values.find(row.stat_key);
    // Tested first, so a story row ignores a statistic even if one was found under its key.
    if (row.kind == K::Story) {
      uint32_t chapters = 0;
      // Counts unlocked chapters in any order: with 2, 3 and 5 unlocked the line shows 3 of 5.
      for (uint32_t id : kStoryAchievements) chapters += unlocked(progress, id) ? 1 : 0;
      g.have = chapters;
      // The line points to the last chapter's achievement, however many are unlocked.
      g.id = 6;
    } else if (stat != values.end()) {
      // The statistic is a percentage of the need, turned back into a count. Rounding matters
      // because a float percentage is rarely exact: 33.3333 of 39 is 12.99999, which truncation
      // would show as 12 instead of 13. The result is not capped at the need, so 120 percent of 50
      // gives 60.
      const double have = std::round(static_cast<double>(stat->second) * row.need / 100.0);
      // Converting a double outside the uint32_t range is undefined, so the limits are checked
      // before the cast. Negative values and NaN fail the first comparison and become 0; huge ones
      // become the maximum.
      g.have = have > 0.0 ? (have < 4294967295.0 ? static_cast<uint32_t>(have) : 4294967295u) : 0u;
      g.id = row.kind == K::StatOrAchievement ? row.achievement : 0;
    } else if (row.kind == K::StatOrAchievement) {
      auto it = progress.find(row.achievement);
      // A missing entry counts as 0 percent and anything above 100 as 100. The 64-bit type leaves
      // room for the multiplication by the target below.
      const uint64_t p = it == progress.end() ? 0 : std::min<uint64_t>(it->second.percent, 100);
      if (auto goal = achievement_goal(row.achievement)) {
        // The percentage is of the achievement's own target, not of the row's need. Integer
        // division rounds down, so 50 percent of a target of 25 gives 12, and the result never
        // exceeds the need.
        g.have = static_cast<uint32_t>(std::min<uint64_t>(p * goal->target / 100, row.need));
        // An achievement may ask for less than the checklist does. Once it is unlocked its
        // progress says nothing about the rest: with a target of 10 and a need of 15, the player
        // has at least 10.
        g.at_least = unlocked(progress, row.achievement) && goal->target < row.need;
      } else {
        // Without a target the percentage cannot be turned into a count.
        g.have = 0;
      }
      g.id = row.achievement;
    }
    out.push_back(std::move(g));
  }
  return out;
}

}  // namespace ach
