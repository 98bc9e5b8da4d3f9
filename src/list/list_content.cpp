/*
 * Turns a pack and a progress map into the ids, texts, dates and counts the list shows, holding no
 * state between calls. tab_ids and list_counts work on an id list such as list_ids builds, while
 * entry_text and entry_status describe one id at a time. An unlock time of 0 means locked
 * throughout, and an id without a progress entry reads the same.
 */
#include "list/list_content.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "base/fmt.h"
#include "lang/lang.h"
#include "pack/builtin.h"

namespace ach {

std::vector<uint32_t> list_ids(const Pack& pack, const ProgressMap& progress) {
  std::vector<uint32_t> out = pack.ids;
  // Pack ids are unique by construction, so only the progress map's extras need a lookup.
  std::set<uint32_t> listed(pack.ids.begin(), pack.ids.end());
  // Achievements known only to the progress map are listed too. list_item_count counts this same
  // union without building it, so the two must change together.
  for (const auto& [id, entry] : progress) {
    if (!listed.count(id)) out.push_back(id);
  }
  return out;
}

uint64_t unlock_time(const ProgressMap& progress, uint32_t id) {
  auto it = progress.find(id);
  return it == progress.end() ? 0 : it->second.unlocked_unix;
}

std::vector<uint32_t> tab_ids(const std::vector<uint32_t>& ids, const ProgressMap& progress, Tab tab) {
  std::vector<uint32_t> out;
  switch (tab) {
    case Tab::All:
      return ids;
    case Tab::Unlocked: {
      std::vector<std::pair<uint64_t, uint32_t>> timed;
      for (uint32_t id : ids) {
        uint64_t t = unlock_time(progress, id);
        if (t != 0) timed.emplace_back(t, id);
      }
      // Only the times are compared, so equal ones keep their list order thanks to the stable
      // sort. An unlock of unknown time is stored as 1 and comes last.
      std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
      out.reserve(timed.size());
      for (const auto& [t, id] : timed) out.push_back(id);
      return out;
    }
    case Tab::Locked:
      for (uint32_t id : ids) {
        if (unlock_time(progress, id) == 0) out.push_back(id);
      }
      return out;
    default:
      return out;
  }
}

EntryText entry_text(uint8_t language, const Pack& pack, const ProgressMap& progress, uint32_t id, bool show_hidden) {
  const TextSet& tx = texts(language);
  EntryText e;
  if (!show_hidden && pack.hidden.count(id) && unlock_time(progress, id) == 0) {
    e.name = std::string(tx.hidden_name);
    e.description = std::string(tx.hidden_description);
    e.masked = true;
    return e;
  }
  auto it = pack.names.find(id);
  if (it != pack.names.end() && !it->second.name.empty()) {
    e.name = it->second.name;
  } else {
    e.name = fill_placeholders(tx.unnamed, format("{}", id));
  }
  // A pack entry with an empty name still gives its description beside the fallback name.
  if (it != pack.names.end()) e.description = it->second.description;
  return e;
}

std::string format_unlock_date(uint8_t language, uint64_t unix_seconds) {
  // Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil_from_days).
  const int64_t days = static_cast<int64_t>(unix_seconds / 86400);
  // Counts from 1 March of year 0, so that a leap day ends its year. Day 20807 gives z 740275, era
  // 5, doe 9790, yoe 26, doy 294 and mp 9, which is 20 December 2026.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next calendar year.
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char buf[64];
  const long long yy = y;
  const int mm = static_cast<int>(m), dd = static_cast<int>(d);
  switch (language_date_order(language)) {
    case DateOrder::YearMonthDayDash:
      std::snprintf(buf, sizeof buf, "%lld-%02d-%02d", yy, mm, dd);
      break;
    case DateOrder::DayMonthYearSlash:
      std::snprintf(buf, sizeof buf, "%02d/%02d/%lld", dd, mm, yy);
      break;
    case DateOrder::DayMonthYearDot:
    default:
      std::snprintf(buf, sizeof buf, "%02d.%02d.%lld", dd, mm, yy);
      break;
  }
  return buf;
}

std::string entry_status(uint8_t language, const ProgressMap& progress, uint32_t id, bool masked) {
  auto it = progress.find(id);
  const uint64_t t = it == progress.end() ? 0 : it->second.unlocked_unix;
  if (t > 1) return format_unlock_date(language, t);
  if (t == 1) return {};
  const TextSet& tx = texts(language);
  // Tested before the percentage, so that a hidden entry does not give away its progress.
  if (masked) return std::string(tx.tab_locked);
  const uint32_t percent = it == progress.end() ? 0 : it->second.percent;
  if (percent != 0) {
    if (auto goal = achievement_goal_text(id, percent, language)) return *goal;
    return format("{}%", percent);
  }
  return std::string(tx.tab_locked);
}

uint32_t page_count(size_t n, uint32_t per_page, uint32_t strip_slots) {
  if (per_page == 0) return 1;
  const size_t items = n + strip_slots;
  if (items == 0) return 1;
  // Rounds up: 25 ids and 2 strip slots at 10 a page are 27 items, 26 / 10 + 1 = 3 pages. Zero
  // items must be handled before this, as items - 1 would wrap.
  const size_t pages = (items - 1) / per_page + 1;
  return pages > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(pages);
}

ListCounts list_counts(const std::vector<uint32_t>& ids, const ProgressMap& progress) {
  ListCounts c;
  c.total = static_cast<uint32_t>(ids.size());
  for (uint32_t id : ids) c.unlocked += unlock_time(progress, id) != 0;
  return c;
}

}  // namespace ach
